#version 120
// The sky cube around the eye. The cube is centred on the eye and not turned,
// so its own vertex is the world-space direction to look up in the cube map.

varying vec3 direction;
varying vec3 viewPosition;

void main()
{
    direction = gl_Vertex.xyz;
    vec4 position = gl_ModelViewMatrix * gl_Vertex;
    viewPosition = position.xyz;
    gl_Position = gl_ProjectionMatrix * position;
}
