#pragma once

#include <string>
#include <vector>

// Runs a program as a child process and collects its standard output.
struct ChildResult {
    int exitCode = -1;   // -1 when the child did not exit normally
    std::string output;  // everything the child wrote to standard output
};

enum class ChildOutput {
    Pipe,      // standard output is a pipe
    Terminal,  // standard output is a pseudo-terminal
};

// `environment` entries ("NAME=value") are added to the current environment.
ChildResult runChild(const std::string &program, const std::vector<std::string> &arguments,
                     ChildOutput output = ChildOutput::Pipe,
                     const std::vector<std::string> &environment = {});
