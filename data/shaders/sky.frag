#version 120
// Fills the G-buffer where the sky shows: its colour from the cube map on
// unit 0 (no sampler is set), a position far behind the far plane, and a zero
// normal with alpha 0, the mark that tells the SSAO pass to leave it alone.
// Written at depth 1 so that every piece of scene in range stays in front.

uniform samplerCube skyTexture;
uniform vec2 cameraRange;  // near and far plane

varying vec3 direction;
varying vec3 viewPosition;

void main()
{
    gl_FragData[0] = vec4(textureCube(skyTexture, direction).rgb, 1.0);
    // Twice the far plane's depth: behind every point the SSAO pass can sample.
    vec3 ray = normalize(viewPosition);
    gl_FragData[1] = vec4(ray * (2.0 * cameraRange.y / max(-ray.z, 0.001)), 1.0);
    gl_FragData[2] = vec4(0.0);
    gl_FragDepth = 1.0;
}
