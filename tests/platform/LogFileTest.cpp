// The log file a player can send: the last runs kept beside it, a cap on its size, and the line
// a crash leaves in it.
#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "FileTestSupport.h"
#include "platform/core/Log.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct LogFile : ::testing::Test {
    test::TempFolder temp;
    fs::path path = temp.path() / "state" / "piecemere.log";

    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override {
        Log::CloseFile();
        Log::SetEcho(true);
    }

    // One run: the file opened, a line logged, the file closed.
    void Run(int n) {
        std::string error;
        ASSERT_TRUE(Log::OpenFile(path, "piecemere run " + std::to_string(n), &error)) << error;
        Log::Warning("line of run " + std::to_string(n));
        Log::CloseFile();
    }
};

TEST_F(LogFile, KeepsTheLastThreeRunsNewestFirst) {
    for (int run = 1; run <= 5; ++run) {
        Run(run);
    }
    const std::pair<std::string, int> expected[] = {
        {"piecemere.log", 5}, {"piecemere.log.1", 4}, {"piecemere.log.2", 3}};
    for (const auto& [name, run] : expected) {
        const std::string text = Read(path.parent_path() / name);
        EXPECT_NE(text.find("piecemere run " + std::to_string(run) + "\n"), std::string::npos)
            << name << ":\n"
            << text;
        EXPECT_NE(text.find("warning: line of run " + std::to_string(run) + "\n"), std::string::npos) << name;
        EXPECT_EQ(text.find("run " + std::to_string(run - 1)), std::string::npos)
            << name << " holds an older run";
    }
    EXPECT_FALSE(fs::exists(path.parent_path() / "piecemere.log.3"));
    // Each line starts with the time of day.
    const std::string last = Read(path);
    EXPECT_EQ(last.substr(2, 1) + last.substr(5, 1) + last.substr(8, 1) + last.substr(12, 1), "::. ") << last;
}

TEST_F(LogFile, StopsAtItsCapAndSaysSo) {
    std::string error;
    ASSERT_TRUE(Log::OpenFile(path, "piecemere", &error)) << error;
    const std::string line(1000, 'x');
    for (std::uintmax_t written = 0; written < 2 * Log::kMaxFileBytes; written += line.size()) {
        Log::Info(line);
    }
    Log::CloseFile();
    const std::string text = Read(path);
    EXPECT_LE(text.size(), Log::kMaxFileBytes + 100);
    EXPECT_GT(text.size(), Log::kMaxFileBytes - 2000);
    EXPECT_TRUE(text.ends_with("(the log file is full: later lines went to stderr only)\n"))
        << text.substr(text.size() - 200);
}

TEST_F(LogFile, AFileThatCannotBeMadeIsAReasonNotACrash) {
    std::ofstream(temp.path() / "blocked") << "a file, not a folder";
    std::string error;
    EXPECT_FALSE(Log::OpenFile(temp.path() / "blocked" / "piecemere.log", "piecemere", &error));
    EXPECT_NE(error.find("cannot write the log file"), std::string::npos) << error;
    Log::Info("still logs to stderr and listeners");
}

// A crash in a child process: the handler writes the signal and a backtrace to the log file and
// to stderr, then the signal's default action ends the child (it dies of the same signal).
TEST_F(LogFile, ACrashLeavesTheSignalAndABacktraceInTheFile) {
    struct Case {
        int signal;
        const char* line;
        const char* pattern;  // the line as gtest's regular expression, on the child's stderr
        void (*crash)();
    };
    const Case cases[] = {
        {SIGSEGV, "crash: signal 11 (SIGSEGV)", "crash: signal 11 \\(SIGSEGV\\)",
         [] { std::raise(SIGSEGV); }},
        {SIGABRT, "crash: signal 6 (SIGABRT)", "crash: signal 6 \\(SIGABRT\\)", [] { std::abort(); }},
        {SIGFPE, "crash: signal 8 (SIGFPE)", "crash: signal 8 \\(SIGFPE\\)", [] { std::raise(SIGFPE); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(path.parent_path());
        EXPECT_EXIT(
            {
                std::string error;
                if (!Log::OpenFile(path, "piecemere", &error)) {
                    std::exit(3);
                }
                Log::InstallCrashHandler();
                Log::Info("before the crash");
                c.crash();
                std::exit(4);
            },
            ::testing::KilledBySignal(c.signal), c.pattern)
            << c.line;
        const std::string text = Read(path);
        const std::size_t at = text.find(std::string(c.line) + "\n");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_LT(text.find("before the crash"), at);
        // backtrace_symbols_fd: one "binary(function+offset)[address]" line a frame.
        int frames = 0;
        for (std::size_t line = text.find('\n', at); line != std::string::npos;
             line = text.find('\n', line + 1)) {
            const std::size_t next = text.find('\n', line + 1);
            const std::string frame = text.substr(line + 1, next == std::string::npos ? 0 : next - line - 1);
            frames += frame.find("[0x") != std::string::npos ? 1 : 0;
        }
        EXPECT_GE(frames, 3) << text;
        EXPECT_TRUE(text.ends_with("(end of the backtrace)\n")) << text;
    }
}

}  // namespace
}  // namespace pm
