#version 120
// Scene geometry into the G-buffer: hands the view-space position and normal
// and the texture coordinate to the fragment stage. Matrices and arrays come
// from the fixed-function state.

varying vec3 viewPosition;
varying vec3 viewNormal;

void main()
{
    vec4 position = gl_ModelViewMatrix * gl_Vertex;
    viewPosition = position.xyz;
    viewNormal = gl_NormalMatrix * gl_Normal;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = gl_ProjectionMatrix * position;
}
