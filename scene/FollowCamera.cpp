#include "scene/FollowCamera.h"

#include "scene/Globals.h"
#include "scene/Timer.h"

#include <cmath>

namespace {

// Render mode set when a given lap is completed; 0 leaves it unchanged.
int renderModeAfterLap(int lap)
{
    switch (lap) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 5;
    case 4: return 6;
    case 5: return 1;
    default: return 0;
    }
}

float mix(float a, float b, float f)
{
    return static_cast<float>(double(a) * (1.0 - f) + double(b) * f);
}

}  // namespace

FollowCamera::FollowCamera(const Vector3& target, const Vector3& eye, const Vector3& up)
    : Camera(target, eye, up, true)
{
    pathPoints[0] = eye;
}

void FollowCamera::update()
{
    pathParameter = frameTimer ? static_cast<float>(double(elapsedSeconds()) * 0.25) : 0.0f;

    // Taken before wrapping: the number of whole laps since the timer started.
    const int lap = static_cast<int>(pathParameter / pointCount);
    if (lap != lapCount) {
        lapCount = lap;
        if (const int mode = renderModeAfterLap(lap))
            renderMode = mode;
    }

    // One step for any number of laps, and below 0 too: the fall-back clock can
    // run backwards. fmod is exact, so this matches subtracting lap by lap.
    pathParameter = static_cast<float>(std::fmod(double(pathParameter), double(pointCount)));
    if (pathParameter < 0.0f)
        pathParameter = static_cast<float>(double(pathParameter) + pointCount);
    // A sliver below 0 rounds up to pointCount itself, one past the last point.
    if (!(pathParameter < float(pointCount)))
        pathParameter = 0.0f;

    const int i = static_cast<int>(std::floor(pathParameter));
    int j = static_cast<int>(std::ceil(pathParameter));
    if (j >= pointCount)
        j = 0;
    const float f = pathParameter - static_cast<float>(i);

    const Vector3& from = pathPoints[i];
    const Vector3& to = pathPoints[j];
    eye = {mix(from.x, to.x, f), mix(from.y, to.y, f), mix(from.z, to.z, f)};
    viewMatrix = lookAtMatrix(eye, target, up);
}
