#!/usr/bin/node
// Runs DOSBox-X headless (the emulators package) on two host directories as
// drives C and D and writes both trees back when the run is over.
//
//   node run.js CONF DRIVE_C DRIVE_D END_FILE [SCREEN_FILE]
//
// CONF is a DOSBox-X configuration whose autoexec mounts the emulator's
// folders "c" and "d". The run is over when END_FILE (a name on drive D) holds
// something: the batch file writes it last. The host trees are then replaced
// by what the emulator holds, so removed files are gone there too. What
// DOSBox-X prints is passed on to standard output. Exits 0 when the trees were
// written back, 3 when the emulator itself broke down before that (then the
// host trees are untouched), 1 on any other failure; the caller enforces the
// time limit. With SCREEN_FILE the last picture of the screen in the
// 640x480 mode is written there at the end, 3 bytes (RGB) a pixel, row by
// row: what the screen showed before it went back to a text mode. A breakdown is reported on two lines:
//
//   run.js: the emulator broke down: MESSAGE
//   run.js: in FUNCTION < CALLER < ...
//
// the innermost frame first, each named by the C++ function of DOSBox-X
// that the package's symbol file gives for it.
"use strict";

const fs = require("fs");
const path = require("path");

const PACKAGE = path.join(__dirname, "node_modules", "emulators");
const POLL_MS = 50;
const GRAPHICS = [640, 480];

function host_files(root, prefix) {
    const files = [];
    const empty_dirs = [];
    for (const entry of fs.readdirSync(root, { withFileTypes: true })) {
        const host = path.join(root, entry.name);
        const inner = `${prefix}/${entry.name}`;
        if (entry.isDirectory()) {
            const below = host_files(host, inner);
            files.push(...below.files);
            empty_dirs.push(...below.empty_dirs);
            if (below.files.length === 0 && below.empty_dirs.length === 0) empty_dirs.push(inner);
        } else {
            files.push({ path: inner, contents: new Uint8Array(fs.readFileSync(host)) });
        }
    }
    return { files, empty_dirs };
}

// The package takes files one by one but directories only inside a zip
// bundle: a stored zip of directory entries alone brings the empty ones.
function zip_of_directories(names) {
    const locals = [];
    const centrals = [];
    let offset = 0;
    for (const name of names) {
        const encoded = Buffer.from(name + "/", "latin1");
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034b50, 0);
        local.writeUInt16LE(10, 4); // version needed
        local.writeUInt16LE(0x21, 12); // date: 1 January 1980
        local.writeUInt16LE(encoded.length, 26);
        const central = Buffer.alloc(46);
        central.writeUInt32LE(0x02014b50, 0);
        central.writeUInt16LE(20, 4); // made by
        central.writeUInt16LE(10, 6); // version needed
        central.writeUInt16LE(0x21, 14);
        central.writeUInt16LE(encoded.length, 28);
        central.writeUInt32LE(0x10, 38); // directory attribute
        central.writeUInt32LE(offset, 42);
        locals.push(local, encoded);
        centrals.push(central, encoded);
        offset += local.length + encoded.length;
    }
    const directory = Buffer.concat(centrals);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(names.length, 8);
    end.writeUInt16LE(names.length, 10);
    end.writeUInt32LE(directory.length, 12);
    end.writeUInt32LE(offset, 16);
    return new Uint8Array(Buffer.concat([...locals, directory, end]));
}

function find_node(tree, names) {
    let node = tree;
    for (const name of names) {
        node = (node.nodes || []).find((child) => child.name === name);
        if (!node) return null;
    }
    return node;
}

async function write_back(ci, node, inner, host) {
    fs.mkdirSync(host, { recursive: true });
    for (const child of node.nodes || []) {
        const child_inner = `${inner}/${child.name}`;
        const child_host = path.join(host, child.name);
        if (child.nodes) await write_back(ci, child, child_inner, child_host);
        else fs.writeFileSync(child_host, await ci.fsReadFile(child_inner));
    }
}

function strip_terminal_codes(text) {
    return text.replace(/\x1b\[[0-9;]*[A-Za-z]/g, "");
}

async function main() {
    const [conf_path, drive_c, drive_d, end_file, screen_file] = process.argv.slice(2);
    require(PACKAGE);
    const emulators = global.emulators;
    emulators.pathPrefix = path.join(PACKAGE, "dist") + "/";

    const c = host_files(drive_c, "c");
    const d = host_files(drive_d, "d");
    const init = [{ dosboxConf: fs.readFileSync(conf_path, "latin1"), jsdosConf: { version: "8" } }];
    const empty_dirs = [...c.empty_dirs, ...d.empty_dirs];
    if (empty_dirs.length) init.push(zip_of_directories(empty_dirs));
    init.push(...c.files, ...d.files);

    const ci = await emulators.dosboxXNode(init);
    ci.events().onStdout((text) => process.stdout.write(strip_terminal_codes(text)));
    let graphics = null;
    if (screen_file) watch_graphics(ci, (picture) => (graphics = picture));
    for (;;) {
        await new Promise((resolve) => setTimeout(resolve, POLL_MS));
        const marker = find_node(await ci.fsTree(), ["d", end_file]);
        if (marker && marker.size > 0) break;
    }
    const tree = await ci.fsTree();
    for (const [name, host] of [["c", drive_c], ["d", drive_d]]) {
        fs.rmSync(host, { recursive: true, force: true });
        await write_back(ci, find_node(tree, [name]), name, host);
    }
    if (screen_file && graphics) fs.writeFileSync(screen_file, graphics);
    await ci.exit();
}

// Hands each picture of the screen in the 640x480 mode to keep, as RGB
// bytes (this build sends RGB frames); a copy, since the emulator's buffer
// is used again for the next picture.
function watch_graphics(ci, keep) {
    let size = [0, 0];
    ci.events().onFrameSize((width, height) => (size = [width, height]));
    ci.events().onFrame((rgb) => {
        if (rgb && size[0] === GRAPHICS[0] && size[1] === GRAPHICS[1]) keep(Buffer.from(rgb));
    });
}

const EMULATOR_BROKE = 3;
const FRAMES_SHOWN = 16;
Error.stackTraceLimit = FRAMES_SHOWN;

// The package's symbol file: one "INDEX:NAME" line per function of the wasm
// module, NAME with its parameter list.
function wasm_function_names() {
    const names = new Map();
    const text = fs.readFileSync(path.join(PACKAGE, "dist", "wdosbox-x.js.symbols"), "latin1");
    for (const line of text.split("\n")) {
        const colon = line.indexOf(":");
        if (colon > 0) names.set(line.slice(0, colon), line.slice(colon + 1).split("(")[0]);
    }
    return names;
}

function wasm_frames(stack) {
    const names = wasm_function_names();
    return [...stack.matchAll(/wasm-function\[(\d+)\]/g)].map((m) => names.get(m[1]) || `function ${m[1]}`);
}

function fail(error) {
    if (error instanceof WebAssembly.RuntimeError) {
        console.log(`run.js: the emulator broke down: ${error.message}`);
        console.log(`run.js: in ${wasm_frames(String(error.stack)).join(" < ")}`);
        process.exit(EMULATOR_BROKE);
    }
    console.log(`run.js: ${String(error && error.stack ? error.stack : error).slice(0, 2000)}`);
    process.exit(1);
}

process.on("uncaughtException", fail);
main().then(() => process.exit(0), fail);
