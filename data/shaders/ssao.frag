#version 120
// Screen-space ambient occlusion over the G-buffer, and the views behind it.
//
// Around each pixel's normal six cosine-weighted directions, turned by the
// 4 x 4 noise texture, are marched out to "radius" through the G-buffer in
// eighteen steps in all; a direction is occluded at its first hit, and the
// pixel is lit by the share of open directions (ray-traced occlusion, in
// screen space). A step hits when it lies a little behind the surface seen
// through it, above the pixel's tangent plane (so flat ground never shadows
// itself). Far behind, it may be inside something solid or just behind
// something thin: that counts only while no later step comes out in front
// again, and fades with the surface's distance (the range check), so that
// foreground objects do not darken what lies behind them. Three more reads
// search the gap in front of one such step for a near hit that the steps
// stepped over.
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

const int directionCount = 6;
const int stepCount = 4;
const float noiseSize = 4.0;
// Keeps lookups on level 0: the lower mip-map levels of the colour and normal
// attachments are made once at set-up and never brought up to date.
const float baseLevel = -16.0;

// Directions a sixth of a turn apart, each in its own sixth of the
// cosine-weighted elevations (bands of sin squared of the angle to the normal).
// The noise turns them and the pixel's place in its 4 x 4 cell raises them
// within their bands: a 4 x 4 tile holds 96 different directions.
const vec2 azimuths[6] = vec2[6](vec2(1.0, 0.0), vec2(0.5, 0.8660), vec2(-0.5, 0.8660),
                                 vec2(-1.0, 0.0), vec2(-0.5, -0.8660), vec2(0.5, -0.8660));
const float bands[6] = float[6](0.0, 3.0, 1.0, 4.0, 2.0, 5.0);
// Steps as shares of the radius, the last at the radius itself, one row per
// direction. The steep directions (bands 0 to 2) rarely meet anything but an
// overhang and take two steps; the flat ones, which meet walls and props at
// all distances, take four. Rows are padded to four; no step is taken past
// steps[i].
const int steps[6] = int[6](2, 4, 2, 4, 2, 4);
const float reach[24] = float[24](0.4, 1.0, 1.0, 1.0,
                                  0.2, 0.45, 0.7, 1.0,
                                  0.4, 1.0, 1.0, 1.0,
                                  0.2, 0.45, 0.7, 1.0,
                                  0.4, 1.0, 1.0, 1.0,
                                  0.2, 0.45, 0.7, 1.0);
// How far behind the surface seen a step still counts as a sure hit, in radii,
// and the weight of a hit that stays uncertain.
const float thickness = 0.5;
const float hiddenHit = 0.4;
// Halvings of the gap in front of an uncertain hit.
const int searchSteps = 3;

// How much a hit on `occluder` counts, seen from p: the range check fades it
// out between one and two radii.
float weight(vec3 occluder, vec3 p, float rangeCheck)
{
    return mix(1.0, 1.0 - smoothstep(radius, 2.0 * radius, length(occluder - p)), rangeCheck);
}

// `uv` is where the pixel's own position p was read. NOTE: the G-buffer keeps
// its start-up size while the geometry pass draws the window's viewport into
// it from the lower left: after a resize one viewport pixel is still one
// G-buffer texel, but no longer one window pixel. p lies at the centre of the
// texel read, so uv over p's share of the viewport is the G-buffer's share of
// the viewport (to within half a texel, least exact in the first few columns
// and rows).
float occlusion(vec3 p, vec3 n, vec2 uv, vec2 rotation, float raise, float rangeCheck)
{
    // Tangent frame around the normal, turned by the rotation vector.
    vec3 turn = vec3(rotation, 0.0);
    vec3 tangent = turn - n * dot(turn, n);
    if (dot(tangent, tangent) < 1e-4)
        tangent = abs(n.x) < 0.9 ? vec3(1.0, 0.0, 0.0) - n * n.x : vec3(0.0, 1.0, 0.0) - n * n.y;
    tangent = normalize(tangent);
    mat3 toView = mat3(tangent, cross(n, tangent), n);

    // View space to G-buffer coordinates: x scaled by height / width, the
    // perspective divide, then the G-buffer's share of the viewport. Steps
    // beyond what was drawn read its edge, the likeliest continuation.
    float focal = 0.5 / tan(viewFrustum.x * 0.5);
    vec2 scale = vec2(focal * viewFrustum.y, focal);
    vec2 toGBuffer = uv / (p.xy * scale / -p.z + 0.5);
    scale *= toGBuffer;
    vec2 centre = 0.5 * toGBuffer;
    vec2 drawn = min(toGBuffer, vec2(1.0));
    vec2 from = p.xy * scale;

    float plane = dot(p, n) + 0.03 * radius;  // a step must lie above this
    float occluded = 0.0;
    // The direction whose gap is searched: its ray, the step before its first
    // uncertain hit and that hit's step, and what the direction counted.
    vec3 gapRay = vec3(0.0);
    float gapOpen = 0.0, gapHidden = 0.0, gapShare = 0.0;
    for (int i = 0; i < directionCount; ++i) {
        float u = (bands[i] + raise) / float(directionCount);
        vec3 ray = toView * vec3(azimuths[i] * sqrt(u), sqrt(1.0 - u)) * radius;
        vec2 across = ray.xy * scale;
        // Selects, not branches: llvmpipe runs both sides of any branch its
        // pixels disagree on, and an early exit only adds to the bookkeeping.
        float hit = 0.0;
        vec3 occluder = p;
        bool done = false;
        float last = 0.0, open = 0.0, hidden = 0.0;
        for (int k = 0; k < stepCount; ++k) {
            if (k >= steps[i])
                break;
            float t = reach[i * stepCount + k];
            float z = p.z + ray.z * t;
            done = done || z > -viewFrustum.z;  // in front of the near plane
            vec2 at = (from + across * t) / -min(z, -viewFrustum.z) + centre;
            vec3 q = texture2D(texture1, clamp(at, vec2(0.0), drawn)).xyz;
            float behind = q.z - z;
            bool inside = behind > 0.0 && dot(q, n) > plane;
            bool sure = inside && (behind < thickness * radius || rangeCheck < 0.5);
            bool uncertain = !done && inside && !sure && hit == 0.0;
            bool firstUncertain = uncertain && hidden == 0.0;
            open = firstUncertain ? last : open;
            hidden = firstUncertain ? t : hidden;
            occluder = !done && (sure || uncertain) ? q : occluder;
            // Coming out in front again means what hid the ray was thin.
            hit = done ? hit : sure ? 1.0 : uncertain ? hiddenHit : behind <= 0.0 ? 0.0 : hit;
            done = done || sure;
            last = t;
        }
        // The range check once per direction, on the surface that hid the ray.
        float share = hit * weight(occluder, p, rangeCheck);
        occluded += share;
        bool toSearch = !done && hidden > 0.0;
        gapRay = toSearch ? ray : gapRay;
        gapOpen = toSearch ? open : gapOpen;
        gapHidden = toSearch ? hidden : gapHidden;
        gapShare = toSearch ? share : gapShare;
    }

    // Between the last open step and the uncertain hit lies the silhouette of
    // what hid the ray. A face seen edge-on there (a tower's side beside the
    // wall-walk) is a near hit the steps stepped over; beside a foreground
    // object there is only open space. Halving the gap finds the face; one
    // direction per pixel is searched, its neighbours in the noise tile
    // search others. Both ends of the gap lie beyond the near plane (a ray cut
    // there is not searched), and so does every point between.
    vec2 gapAcross = gapRay.xy * scale;
    bool found = false;
    for (int m = 0; m < searchSteps; ++m) {
        float t = 0.5 * (gapOpen + gapHidden);
        float z = p.z + gapRay.z * t;
        vec3 q = texture2D(texture1, clamp((from + gapAcross * t) / -z + centre, vec2(0.0), drawn)).xyz;
        float behind = q.z - z;
        bool sure = !found && gapHidden > 0.0 && behind > 0.0 && behind < thickness * radius && dot(q, n) > plane;
        occluded += sure ? weight(q, p, rangeCheck) - gapShare : 0.0;
        found = found || sure;
        gapOpen = behind <= 0.0 ? t : gapOpen;
        gapHidden = behind <= 0.0 ? gapHidden : t;
    }
    return 1.0 - occluded / float(directionCount);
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
            vec2 cell = floor(mod(gl_FragCoord.xy, noiseSize));
            float raise = (cell.x * noiseSize + cell.y + 0.5) / (noiseSize * noiseSize);
            // One call for the three views: three calls cost more, even with one taken.
            bool turned = renderMode != 10;
            ao = occlusion(position, normal, uv, turned ? rotation : vec2(1.0, 0.0), turned ? raise : 0.5,
                           renderMode == 7 ? 0.0 : 1.0);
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
