#include "engine/voice/PostFilterStages.h"

#include <cmath>

void PostFilterStages::prepare (double sampleRate) noexcept
{
    constexpr double twoPi = 6.283185307179586476925;
    const auto onePole = [sampleRate] (double hz)
    { return (float)(1.0 - std::exp (-twoPi * hz / sampleRate)); };

    warmLowCoefficient = onePole (45.0);
    warmShelfCoefficient = (float)(1.0 - std::pow (0.82, 44100.0 / sampleRate));
    colourLowCoefficient = onePole (180.0);
    colourMidCoefficient = onePole (4800.0);
    colourHighCoefficient = onePole (7200.0);
}
