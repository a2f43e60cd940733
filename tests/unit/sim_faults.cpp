// Injected faults of the simulated PC: which call fails, how often, with
// what the extended error then says, a fault that never fired showing as
// such, critical errors, and the power cut.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/sim/machine.h"

namespace {

using namespace vorni;
using sim::Fault;
using sim::FaultRepeat;
using sim::ServiceId;

bool opens() {
    DosResult<FileHandle> opened = dos_open("C:\\A.DAT", FileAccess::read_only);
    if (opened.ok()) EXPECT_TRUE(dos_close(opened.value).ok());
    return opened.ok();
}

class Faults : public ::testing::Test {
  protected:
    void SetUp() override { machine.fs().write_file("C:\\A.DAT", "abc"); }
    sim::Machine machine;
};

TEST(FaultCountdown, TheNthCallFailsOnceOrFromThenOn) {
    struct Case {
        FaultRepeat repeat;
        std::vector<bool> opens;
        unsigned hits;
    };
    const Case cases[] = {
        {FaultRepeat::once, {true, false, true, true}, 1},
        {FaultRepeat::from_then_on, {true, false, false, false}, 3},
    };
    for (const Case& c : cases) {
        sim::Machine machine;
        machine.fs().write_file("C:\\A.DAT", "abc");
        sim::FaultId fault = machine.faults().add(
            Fault{ServiceId::open, 2, c.repeat, DosError::too_many_open_files, {}, {}});
        std::vector<bool> outcomes;
        for (size_t i = 0; i < c.opens.size(); ++i) outcomes.push_back(opens());
        EXPECT_EQ(outcomes, c.opens);
        EXPECT_EQ(machine.faults().hits(fault), c.hits);
        EXPECT_TRUE(machine.faults().all_fired());
    }
}

TEST_F(Faults, AFaultThatNeverFiredIsSeen) {
    sim::FaultId fault = machine.faults().add(Fault{ServiceId::write, 5});
    EXPECT_TRUE(opens());
    EXPECT_EQ(machine.faults().hits(fault), 0u);
    EXPECT_FALSE(machine.faults().all_fired());
    // A service that cannot fail never fires a fault either.
    sim::FaultId on_version = machine.faults().add(Fault{ServiceId::current_drive, 1});
    (void)dos_current_drive();
    EXPECT_EQ(machine.faults().hits(on_version), 0u);
}

TEST_F(Faults, ASharingViolationShowsInTheExtendedError) {
    machine.faults().add(Fault{ServiceId::open,
                               1,
                               FaultRepeat::once,
                               DosError::access_denied,
                               DosError::sharing_violation,
                               {}});
    EXPECT_EQ(dos_open("C:\\A.DAT", FileAccess::read_only).error, DosError::access_denied);
    EXPECT_EQ(dos_extended_error().code, uint16_t(DosError::sharing_violation));
    EXPECT_TRUE(machine.trace().contains("21h/3Dh open 'C:\\A.DAT' read -> error 5"));
}

TEST_F(Faults, DosTwoHasNoExtendedError) {
    machine.set_dos_version(2, 10);
    machine.faults().add(Fault{ServiceId::open,
                               1,
                               FaultRepeat::once,
                               DosError::access_denied,
                               DosError::sharing_violation,
                               {}});
    EXPECT_EQ(dos_open("C:\\A.DAT", FileAccess::read_only).error, DosError::access_denied);
    EXPECT_EQ(dos_extended_error().code, 0x5900);
}

TEST_F(Faults, ACriticalErrorWithoutTheProgramsHandlerFailsTheCall) {
    machine.faults().add(Fault{ServiceId::read,
                               1,
                               FaultRepeat::once,
                               DosError::none,
                               {},
                               CriticalError{critical_not_ready, false}});
    DosResult<FileHandle> opened = dos_open("C:\\A.DAT", FileAccess::read_only);
    ASSERT_TRUE(opened.ok());
    char buffer[4];
    EXPECT_EQ(dos_read(opened.value, buffer, 4).error, DosError::fail_on_int24);
    EXPECT_EQ(dos_extended_error().code, uint16_t(DosError::drive_not_ready));
    EXPECT_EQ(dos_read(opened.value, buffer, 4).value, 3); // only the first read failed
}

TEST_F(Faults, ACriticalErrorGoesToTheProgramsHandler) {
    machine.faults().add(Fault{ServiceId::create,
                               1,
                               FaultRepeat::once,
                               DosError::none,
                               {},
                               CriticalError{critical_write_protect, false}});
    sim::RunResult result = machine.run_function([] {
        dos_set_vector(vector_critical_error, own_handler(OwnHandler::critical_error));
        (void)dos_create("C:\\B.DAT", 0);
        ADD_FAILURE() << "the create came back";
    });
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_NE(result.console.find("Permission denied"), std::string::npos) << result.console;
    EXPECT_FALSE(machine.fs().exists("C:\\B.DAT"));
    EXPECT_EQ(machine.disk_resets(), 1u);
    // DOS puts the critical error vector back when the process ends.
    EXPECT_EQ(machine.vector(vector_critical_error),
              sim::Machine::default_vector(vector_critical_error));
}

TEST_F(Faults, ThePowerCutStopsTheMachineAfterTheGivenCall) {
    const uint64_t before = machine.faults().calls();
    machine.faults().cut_power_after(before + 2);
    sim::RunResult result = machine.run_function([] {
        DosResult<FileHandle> created = dos_create("C:\\B.DAT", 0); // call 1
        (void)dos_write(created.value, "xyz", 3);                   // call 2: the last
        ADD_FAILURE() << "ran past the power cut";
        (void)dos_write(created.value, "more", 4);
    });
    EXPECT_TRUE(result.power_cut);
    EXPECT_EQ(result.exit_code, -1);
    EXPECT_EQ(result.handles_left_open, 1u);
    EXPECT_EQ(machine.fs().read_file("C:\\B.DAT"), "xyz");
    EXPECT_EQ(machine.faults().calls(), before + 2);
}

// A sweep step: a first run names every call, a second run fails the kth.
TEST(FaultSweep, FailsExactlyTheCallItNames) {
    const auto program = [] {
        DosResult<FileHandle> created = dos_create("C:\\B.DAT", 0);
        (void)dos_write(created.value, "ab", 2);
        (void)dos_close(created.value);
        DosResult<FileHandle> opened = dos_open("C:\\B.DAT", FileAccess::read_only);
        (void)dos_close(opened.value);
    };
    std::vector<ServiceId> calls;
    {
        sim::Machine machine;
        machine.run_function(program);
        calls = machine.faults().calls_made();
    }
    ASSERT_EQ(calls, (std::vector<ServiceId>{ServiceId::create, ServiceId::write, ServiceId::close,
                                             ServiceId::open, ServiceId::close}));
    sim::Machine machine;
    // The second close is the fifth call.
    sim::FaultId fault =
        machine.faults().add(sim::fault_at_call(calls, 5, DosError::invalid_handle));
    machine.run_function(program);
    EXPECT_EQ(machine.faults().hits(fault), 1u);
    EXPECT_TRUE(machine.trace().contains("21h/3Eh close handle 5 -> error 6"));
    EXPECT_EQ(machine.trace().lines().size(), 5u);
}

} // namespace
