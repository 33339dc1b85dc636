/*
 * Fetches the driver's info log of a shader or a program through one helper that is handed the
 * matching pair of GL query functions, then trims it to the driver's text and ends it with a line
 * feed.
 */
#include "resources/ShaderLog.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace {

std::string infoLog(GLuint object, PFNGLGETSHADERIVPROC getParameter, PFNGLGETSHADERINFOLOGPROC getLog)
{
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    // A negative reported length gives an empty buffer and no read at all.
    std::string log(size_t(std::max(length, 0)), '\0');
    if (length > 0)
        getLog(object, length, nullptr, log.data());
    // The reported length counts the terminating NUL.
    log.resize(std::strlen(log.c_str()));
    if (!log.empty() && log.back() != '\n')
        log += '\n';
    return log;
}

}  // namespace

std::string shaderLog(unsigned int shader)
{
    return infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string programLog(unsigned int program)
{
    return infoLog(program, glGetProgramiv, glGetProgramInfoLog);
}
