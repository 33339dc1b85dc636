// Whole-file text reading for the shader descriptions and sources, and the
// small integer parser of the camera path import. Files are read in text mode:
// a carriage return directly followed by a line feed comes back as the line
// feed alone, and the text ends at its first NUL character.
#pragma once

#include <string>

// A new NUL-terminated buffer with the file's text, to be released with
// std::free; null for a null path, a file that cannot be opened, a directory,
// or a file whose size is 0 or cannot be told.
char* readTextFile(const char* path);

// The file's text up to its first NUL; empty when the file cannot be read or
// holds no text.
std::string readFileToString(const std::string& path);

// The integer at the start of the text, as stream extraction reads it:
// leading white space skipped, an optional sign, digits up to the first other
// character. Gives 0 when there is no number or it does not fit 32 bits.
int toInt(std::string text);
