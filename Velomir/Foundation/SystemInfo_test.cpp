/*
 * Runs the host facts against small file trees built for each test, so fallbacks and refusals do
 * not depend on the machine, and checks processor counts, memory and the default root on the live
 * system. The last test sends one log line from several threads through a reporter to an in-memory
 * sink.
 */
#include "Velomir/Foundation/SystemInfo.hpp"
#include "Velomir/Foundation/SystemInfoReporter.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/SystemLog.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace velomir {
namespace {

// A stand-in host tree with /proc, /sys and /etc files, removed afterwards.
class HostTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run side by side out of each
        // other's trees.
        root = std::filesystem::temp_directory_path() /
               ("host-tree-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void put(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((root / relative).parent_path());
        foundation::writeFileAtomically(root / relative, std::string_view(text));
    }
    std::filesystem::path root;
};

TEST_F(HostTreeTest, ChipFallsBackFromProcessorNameToMachineModelToUnknown) {
    struct Row {
        const char* cpuinfo;     // nullptr: no file
        const char* deviceTree;  // nullptr: no file
        const char* dmi;
        std::string chip;
    };
    // A cpuinfo that exists but has no "model name" line counts as a missing name, so the third
    // and fifth rows pass on to the next source.
    const Row rows[] = {
        {"processor\t: 0\nmodel name\t: Example CPU 9000\nflags\t\t: fpu\n", nullptr, nullptr,
         "Example CPU 9000"},
        {"processor\t: 0\nmodel name\t:\n", "Board", nullptr, ""},  // empty is a name, not a gap
        {"processor\t: 0\nCPU implementer\t: 0x41\n", "Pi 5 Model B\0", nullptr, "Pi 5 Model B"},
        {nullptr, nullptr, "Desk 12\n", "Desk 12"},
        {"processor\t: 0\n", nullptr, nullptr, "UnknownChip"},
    };
    for (const auto& row : rows) {
        // Each row starts from a bare tree, or a file put there by an earlier row would answer for
        // a later one.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        if (row.cpuinfo) put("proc/cpuinfo", row.cpuinfo);
        // The device tree ends its strings with a zero byte. It is appended here because building
        // a std::string from a char pointer stops at the first one.
        if (row.deviceTree) put("sys/firmware/devicetree/base/model", std::string(row.deviceTree) + '\0');
        if (row.dmi) put("sys/class/dmi/id/product_name", row.dmi);
        const std::string line = SystemInfo::summary(SystemInfo::readHostFacts(root));
        EXPECT_NE(line.find(", chip=" + row.chip + ", cores="), std::string::npos) << line;
    }
}

TEST_F(HostTreeTest, SummaryHasItsPiecesInOrder) {
    put("etc/os-release", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    const auto facts = SystemInfo::readHostFacts(root);
    // The kernel release in front comes from the real uname, so only the distribution part is
    // compared.
    EXPECT_NE(facts.systemVersion.find("(Debian GNU/Linux 12 (bookworm))"), std::string::npos);
    EXPECT_GE(facts.processors, facts.activeProcessors);
    EXPECT_GT(facts.activeProcessors, 0);
    EXPECT_GT(facts.physicalMemoryBytes, 0u);

    // 16ull << 30 is 17179869184 bytes, which the binary formatting prints as "16 GB".
    SystemInfo::HostFacts fixed{"6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm))", "Example CPU",
                                "Board", 6, 8, 16ull << 30, false};
    EXPECT_EQ(SystemInfo::summary(fixed),
              "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm)), arch=" +
                  std::string(SystemInfo::builtArchitecture()) +
                  ", chip=Example CPU, cores=6/8, mem=16 GB, rosetta=false");
    fixed.translated = true;
    EXPECT_TRUE(SystemInfo::summary(fixed).ends_with(", rosetta=true"));
}

TEST(SystemInfoTest, TranslationMeansAnotherProcessorFamily) {
    struct Row {
        const char* builtFor;
        const char* kernel;
        bool translated;
    };
    const Row rows[] = {
        {"x86_64", "x86_64", false}, {"i686", "x86_64", false}, {"aarch64", "aarch64", false},
        {"arm", "aarch64", false},   {"x86_64", "aarch64", true}, {"aarch64", "x86_64", true},
        {"riscv64", "x86_64", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SystemInfo::runsTranslated(row.builtFor, row.kernel), row.translated)
            << row.builtFor << " on " << row.kernel;
}

TEST_F(HostTreeTest, SysctlStringReadsKernelParametersAndRefusesOtherPaths) {
    put("proc/sys/kernel/ostype", "Linux\n");
    put("proc/sys/kernel/empty", "");
    // The length 8 is given because the literal holds a zero byte. 0xFF is expected back as the
    // three bytes of U+FFFD, and "tail" after the zero byte is cut.
    put("proc/sys/vm/odd", std::string("ab\xFF\0tail", 8));
    put("secret", "no");
    EXPECT_EQ(SystemInfo::sysctlString("kernel.ostype", root), "Linux");
    EXPECT_EQ(SystemInfo::sysctlString("vm.odd", root), "ab\xEF\xBF\xBD");
    // The first two names are well formed but yield no text; the others break the dotted-word rule
    // before any file is opened.
    for (const char* name : {"kernel.empty", "kernel.missing", "", "..secret", "kernel/../../secret",
                             "kernel..ostype", ".kernel.ostype", "kernel.ostype."})
        EXPECT_EQ(SystemInfo::sysctlString(name, root), std::nullopt) << name;
    EXPECT_EQ(SystemInfo::sysctlString("kernel.ostype"), "Linux");  // the real /proc/sys
}

TEST(SystemInfoTest, ResidentMemoryOfThisProcess) {
    const auto resident = SystemInfo::residentMemoryBytes();
    // Read after the resident size: the peak does not fall, so growth between the two reads cannot
    // break the comparison below.
    const auto peak = SystemInfo::peakResidentMemoryBytes();
    ASSERT_TRUE(resident && peak);
    EXPECT_GT(*resident, 1024u * 1024);
    EXPECT_GE(*peak, *resident);
}

TEST(SystemInfoReporterTest, ConcurrentLoadsLogTheHostOnce) {
    auto memory = std::make_shared<foundation::MemorySystemLog>();
    auto previous = foundation::SystemLog::setSink(memory);
    const auto previousLevel = AppLogger::minimumLevel();
    AppLogger::setMinimumLevel(AppLogger::Level::debug);
    // A reporter of its own, because the shared one may already have logged in this process.
    SystemInfoReporter reporter;
    AppLogger logger("DownloadUtils");
    std::vector<std::thread> loads;
    for (int i = 0; i < 8; ++i) loads.emplace_back([&] { reporter.logOnce(logger); });
    for (auto& load : loads) load.join();
    reporter.logOnce(logger);
    // Restored before the assertions, since a failed ASSERT_EQ returns from the test at once and
    // would leave the sink in place.
    foundation::SystemLog::setSink(previous);
    AppLogger::setMinimumLevel(previousLevel);

    const auto entries = memory->entries();
    ASSERT_EQ(entries.size(), 1u);
    const auto& entry = entries.front();
    EXPECT_EQ(entry.type, foundation::SystemLogType::info);
    EXPECT_EQ(entry.category, "DownloadUtils");
    EXPECT_EQ(entry.message, "Host environment: " + SystemInfo::summary());
    EXPECT_TRUE(reporter.didLog());
}

}  // namespace
}  // namespace velomir
