#pragma once
// A program a test starts, its standard input and output piped to the test:
// the program tells where it is by a line, and goes on when told by one.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class ChildProgram {
public:
    explicit ChildProgram(const std::vector<std::string>& args) {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        in_ = to_child[1];
        out_ = fdopen(from_child[0], "r");
    }
    ~ChildProgram() {
        close_pipes();
        wait();
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // One line of its output without the line end; empty at its end.
    std::string read_line() {
        char line[256] = {};
        if (!out_ || !fgets(line, sizeof line, out_)) return {};
        return std::string(line, strcspn(line, "\n"));
    }
    void send_line(std::string_view line = {}) {
        const std::string text = std::string(line) + "\n";
        if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
    }
    // Waits for its end: the status as waitpid gives it.
    int wait() {
        if (pid_ > 0) {
            waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return status_;
    }

private:
    void close_pipes() {
        if (in_ >= 0) close(in_);
        if (out_) fclose(out_);
        in_ = -1;
        out_ = nullptr;
    }

    pid_t pid_ = -1;
    int status_ = -1;
    int in_ = -1;
    FILE* out_ = nullptr;
};

}  // namespace test_support
