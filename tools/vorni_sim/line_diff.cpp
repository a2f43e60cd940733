#include "tools/vorni_sim/line_diff.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace vorni::tool {

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == text.npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

enum class Op : uint8_t { keep, remove, add };

struct Edit {
    Op op;
    size_t before_line; // the line's index in `before`, or where an added line goes
    size_t after_line;  // the line's index in `after`, or where a removed line was
};

// Myers's greedy walk of the edit graph over lines numbered by their text,
// with the furthest point of each diagonal kept per step for the way back.
// Nothing when it needs more than max_d steps.
std::optional<std::vector<Op>> shortest_edits(const std::vector<int>& a, const std::vector<int>& b,
                                              size_t max_d) {
    const long n = long(a.size()), m = long(b.size());
    const long limit = std::min<long>(n + m, long(max_d));
    std::vector<std::vector<int>> trace; // per step d, furthest x for k in -d-1..d+1
    std::vector<int> v(size_t(2 * limit + 3), 0);
    const long offset = limit + 1;
    long last_d = -1;
    for (long d = 0; d <= limit && last_d < 0; ++d) {
        trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                         ? v[offset + k + 1]
                         : v[offset + k - 1] + 1;
            long y = x - k;
            while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) ++x, ++y;
            v[offset + k] = int(x);
            if (x >= n && y >= m) {
                last_d = d;
                break;
            }
        }
    }
    if (last_d < 0) return std::nullopt;
    std::vector<Op> ops;
    long x = n, y = m;
    for (long d = last_d; d >= 0; --d) {
        const std::vector<int>& at = trace[size_t(d)];
        const auto furthest = [&](long k) { return long(at[size_t(k + d + 1)]); };
        const long k = x - y;
        const long previous_k =
            (k == -d || (k != d && furthest(k - 1) < furthest(k + 1))) ? k + 1 : k - 1;
        const long previous_x = d == 0 ? 0 : furthest(previous_k);
        const long previous_y = previous_x - previous_k;
        while (x > previous_x && y > previous_y) {
            ops.push_back(Op::keep);
            --x, --y;
        }
        if (d > 0) ops.push_back(x == previous_x ? Op::add : Op::remove);
        x = previous_x, y = previous_y;
    }
    std::reverse(ops.begin(), ops.end());
    return ops;
}

std::string range(size_t first_index, size_t count) {
    // diff -u: "5" for one line, "5,3" for more, "4,0" (the line before) for none.
    if (count == 1) return std::to_string(first_index + 1);
    return std::to_string(count == 0 ? first_index : first_index + 1) + "," + std::to_string(count);
}

void append_line(std::string& out, char mark, std::string_view line) {
    out += mark;
    out += line;
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

} // namespace

std::optional<std::string> unified_diff(std::string_view before, std::string_view after,
                                        size_t context, size_t max_changed_lines) {
    const std::vector<std::string_view> a = lines_of(before), b = lines_of(after);
    // Lines by number, so that the walk compares numbers.
    std::unordered_map<std::string_view, int> numbers;
    std::vector<int> na, nb;
    for (std::string_view line : a)
        na.push_back(numbers.emplace(line, int(numbers.size())).first->second);
    for (std::string_view line : b)
        nb.push_back(numbers.emplace(line, int(numbers.size())).first->second);
    // The walk only for what lies between the common start and end.
    size_t head = 0;
    while (head < na.size() && head < nb.size() && na[head] == nb[head]) ++head;
    size_t tail = 0;
    while (tail < na.size() - head && tail < nb.size() - head &&
           na[na.size() - 1 - tail] == nb[nb.size() - 1 - tail])
        ++tail;
    const std::vector<int> middle_a(na.begin() + long(head), na.end() - long(tail));
    const std::vector<int> middle_b(nb.begin() + long(head), nb.end() - long(tail));
    const std::optional<std::vector<Op>> middle =
        shortest_edits(middle_a, middle_b, max_changed_lines);
    if (!middle) return std::nullopt;

    std::vector<Edit> edits;
    size_t i = 0, j = 0;
    const auto push = [&](Op op) {
        edits.push_back({op, i, j});
        if (op != Op::add) ++i;
        if (op != Op::remove) ++j;
    };
    for (size_t n = 0; n < head; ++n) push(Op::keep);
    for (Op op : *middle) push(op);
    for (size_t n = 0; n < tail; ++n) push(Op::keep);

    std::string out;
    size_t at = 0;
    while (true) {
        while (at < edits.size() && edits[at].op == Op::keep) ++at;
        if (at == edits.size()) break;
        // A hunk: from `context` lines before this change to `context` lines
        // after the last change that no more than 2 * context kept lines
        // part from the one before.
        const size_t first = at >= context ? at - context : 0;
        size_t end = at;
        size_t kept_run = 0;
        for (size_t e = at; e < edits.size(); ++e) {
            if (edits[e].op != Op::keep) {
                kept_run = 0;
                end = e + 1;
            } else if (++kept_run > 2 * context) {
                break;
            }
        }
        const size_t last = std::min(edits.size(), end + context);
        size_t before_count = 0, after_count = 0;
        for (size_t e = first; e < last; ++e) {
            before_count += edits[e].op != Op::add;
            after_count += edits[e].op != Op::remove;
        }
        out += "@@ -" + range(edits[first].before_line, before_count) + " +" +
               range(edits[first].after_line, after_count) + " @@\n";
        for (size_t e = first; e < last; ++e) {
            const Edit& edit = edits[e];
            if (edit.op == Op::keep)
                append_line(out, ' ', a[edit.before_line]);
            else if (edit.op == Op::remove)
                append_line(out, '-', a[edit.before_line]);
            else
                append_line(out, '+', b[edit.after_line]);
        }
        at = last;
    }
    return out;
}

} // namespace vorni::tool
