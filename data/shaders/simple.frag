#version 120
// Fills the G-buffer for scene geometry:
//   0: surface colour (the mesh texture, read from unit 0: no sampler is set)
//   1: view-space position
//   2: view-space unit normal packed to 0..1; alpha 1 marks geometry (0 is sky)
// Texels with alpha below one half are cut out (cobwebs, leaves, banner tails).

uniform sampler2D surfaceTexture;

varying vec3 viewPosition;
varying vec3 viewNormal;

void main()
{
    vec4 colour = texture2D(surfaceTexture, gl_TexCoord[0].st);
    if (colour.a < 0.5)
        discard;
    // Thin surfaces are seen from both sides: the normal faces the eye.
    vec3 normal = normalize(viewNormal);
    if (!gl_FrontFacing)
        normal = -normal;
    gl_FragData[0] = vec4(colour.rgb, 1.0);
    gl_FragData[1] = vec4(viewPosition, 1.0);
    gl_FragData[2] = vec4(normal * 0.5 + 0.5, 1.0);
}
