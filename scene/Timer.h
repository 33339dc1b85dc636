// Wall-clock timer in seconds over the platform's high-resolution counter,
// falling back to wall-clock milliseconds when there is no such counter.
// The application has exactly one, `frameTimer`.
#pragma once

class Timer {
public:
    // Starts the timer.
    Timer();

    // Length of one counter tick; set by the first timer of the run.
    static double secondsPerTick;

    double startTime = 0.0;
    double stopTime = 0.0;
    bool isRunning = false;
};

// Seconds elapsed on `frameTimer` (frozen once it is stopped).
float elapsedSeconds();

// Stops `frameTimer`; a second stop keeps the first stop time.
void stopTimer();
