#version 120
// Screen-space ambient occlusion over the G-buffer, and the views behind it.
//
// Around each pixel's normal a hemisphere of 16 points, scaled by "radius" and
// turned by the 4 x 4 noise texture, is projected into the G-buffer. A point
// counts as occluded when the surface seen through it lies in front of it and
// above the pixel's tangent plane (so flat ground never shadows itself), and a
// range check fades out surfaces between one and two radii away, so that
// distant geometry does not darken the foreground. The per-pixel turn replaces the
// banding of a fixed kernel with a fine 4 x 4 grain.
//
// renderMode   1 final: colour x occlusion     6 occlusion alone
//              2 split: plain left, final right 7 occlusion without the range check
//              3 surface colour                 8 noise rotations, magnified
//              4 depth, square root             9 view-space position
//              5 view-space normals            10 occlusion without the noise turn

uniform sampler2D texture0;  // surface colour
uniform sampler2D texture1;  // view-space position (nearest, no mip-maps)
uniform sampler2D texture2;  // view-space normal packed to 0..1; alpha 0 where the sky is
uniform sampler2D texture3;  // rotation vectors in red and green, 4 x 4, repeated
uniform vec2 viewPort;       // window size in pixels
uniform vec4 viewFrustum;    // vertical field of view (radians), height / width, near, far
uniform float radius;        // sampling radius in view-space units
uniform int renderMode;

const int sampleCount = 16;
const float noiseSize = 4.0;
// Keeps lookups on level 0: the lower mip-map levels of the colour and normal
// attachments are made once at set-up and never brought up to date.
const float baseLevel = -16.0;

// Cosine-weighted directions with z >= 0.15, lengths 0.2 to 1 (mean 0.55).
const vec3 kernel[16] = vec3[16](
    vec3(0.0371, 0.0000, 0.2092),
    vec3(-0.1078, 0.0987, 0.4602),
    vec3(0.0316, -0.3606, 0.8525),
    vec3(0.1080, 0.1408, 0.3402),
    vec3(-0.4058, -0.0718, 0.6692),
    vec3(0.1467, -0.0933, 0.2445),
    vec3(-0.1073, 0.3992, 0.5094),
    vec3(-0.0734, -0.1414, 0.1732),
    vec3(0.3638, 0.1329, 0.3727),
    vec3(-0.7042, 0.2907, 0.6478),
    vec3(0.1465, -0.3130, 0.2584),
    vec3(0.2144, 0.6836, 0.4662),
    vec3(-0.2569, -0.1489, 0.1652),
    vec3(0.6383, -0.1403, 0.3012),
    vec3(-0.1434, 0.2040, 0.0895),
    vec3(-0.0744, -0.5745, 0.1371));

// Share (0..1) of the geometry pass's viewport at which a view-space point lands.
vec2 toViewport(vec3 v)
{
    float focal = 0.5 / tan(viewFrustum.x * 0.5);
    return vec2(v.x * viewFrustum.y, v.y) * (focal / -v.z) + 0.5;
}

bool inside(vec2 v)
{
    return all(greaterThanEqual(v, vec2(0.0))) && all(lessThanEqual(v, vec2(1.0)));
}

// `uv` is where the pixel's own position p was read. NOTE: the G-buffer keeps
// its start-up size while the geometry pass draws the window's viewport into
// it from the lower left: after a resize one viewport pixel is still one
// G-buffer texel, but no longer one window pixel. p lies at the centre of the
// texel read, so uv / toViewport(p) is the G-buffer's share of the viewport
// (to within half a texel, least exact in the first few columns and rows).
float occlusion(vec3 p, vec3 n, vec2 uv, vec2 rotation, float rangeCheck)
{
    // Tangent frame around the normal, turned by the rotation vector.
    vec3 turn = vec3(rotation, 0.0);
    vec3 tangent = turn - n * dot(turn, n);
    if (dot(tangent, tangent) < 1e-4)
        tangent = abs(n.x) < 0.9 ? vec3(1.0, 0.0, 0.0) - n * n.x : vec3(0.0, 1.0, 0.0) - n * n.y;
    tangent = normalize(tangent);
    mat3 toView = mat3(tangent, cross(n, tangent), n);

    vec2 toGBuffer = uv / toViewport(p);
    float planeBias = 0.03 * radius;
    float occluded = 0.0;
    for (int i = 0; i < sampleCount; ++i) {
        vec3 s = p + toView * (kernel[i] * radius);
        if (s.z > -viewFrustum.z)
            continue;  // in front of the near plane
        vec2 onViewport = toViewport(s);
        vec2 at = onViewport * toGBuffer;
        if (!inside(onViewport) || !inside(at))
            continue;  // outside what the geometry pass drew: nothing known there
        vec3 q = texture2D(texture1, at).xyz;
        vec3 d = q - p;
        if (q.z > s.z && dot(d, n) > planeBias)
            occluded += mix(1.0, 1.0 - smoothstep(radius, 2.0 * radius, length(d)), rangeCheck);
    }
    // Squared: a half-occluded crease reads clearly at a distance.
    float open = 1.0 - occluded / float(sampleCount);
    return open * open;
}

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec3 colour = texture2D(texture0, uv, baseLevel).rgb;
    vec3 position = texture2D(texture1, uv).xyz;
    vec4 packedNormal = texture2D(texture2, uv, baseLevel);
    bool sky = packedNormal.a < 0.5;
    vec3 normal = normalize(packedNormal.xyz * 2.0 - 1.0);
    vec2 rotation = texture2D(texture3, gl_FragCoord.xy / noiseSize).rg * 2.0 - 1.0;
    float near = viewFrustum.z, far = viewFrustum.w;

    vec3 result;
    if (renderMode == 3) {
        result = colour;
    } else if (renderMode == 4) {
        float depth = clamp((-position.z - near) / (far - near), 0.0, 1.0);
        result = vec3(sqrt(depth));
    } else if (renderMode == 5) {
        result = sky ? vec3(0.0) : packedNormal.rgb;
    } else if (renderMode == 8) {
        vec2 cell = (floor(gl_FragCoord.xy / 16.0) + 0.5) / noiseSize;
        result = vec3(texture2D(texture3, cell).rg, 0.25);
    } else if (renderMode == 9) {
        result = vec3(0.5 + position.xy / 80.0, clamp(-position.z / far, 0.0, 1.0));
    } else if (renderMode == 2 && gl_FragCoord.x < viewPort.x * 0.5) {
        result = abs(gl_FragCoord.x - viewPort.x * 0.5) < 1.5 ? vec3(1.0) : colour;
    } else {
        float ao = 1.0;
        // After the window shrinks, texels the geometry pass did not reach hold the cleared position 0.
        if (!sky && -position.z > near) {
            if (renderMode == 7)
                ao = occlusion(position, normal, uv, rotation, 0.0);
            else if (renderMode == 10)
                ao = occlusion(position, normal, uv, vec2(1.0, 0.0), 1.0);
            else
                ao = occlusion(position, normal, uv, rotation, 1.0);
        }
        if (renderMode == 6 || renderMode == 7 || renderMode == 10)
            result = vec3(ao);
        else if (renderMode == 2 && abs(gl_FragCoord.x - viewPort.x * 0.5) < 1.5)
            result = vec3(1.0);
        else
            result = colour * ao;
    }
    gl_FragColor = vec4(result, 1.0);
}
