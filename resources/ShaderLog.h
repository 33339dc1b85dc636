// The driver's logs of shader stages and programs: what the resource manager
// prints under a failed compile or link, and what tests read back.
#pragma once

#include <string>

// The compiler's log of a shader stage, ending in a line feed unless empty.
std::string shaderLog(unsigned int shader);
// The linker's log of a program, ending in a line feed unless empty.
std::string programLog(unsigned int program);
