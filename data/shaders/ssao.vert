#version 120
// The full-screen quad of the SSAO pass: texture coordinate (0, 0) at the
// lower left, matching the G-buffer's texel layout.

void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
