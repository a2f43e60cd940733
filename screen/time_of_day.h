#pragma once
// The DOS time of day as a single: seconds since midnight.
#include "screen/single.h"

namespace vorni {

// Asks DOS for the time (INT 21h AH=2Ch), forms the hundredths since
// midnight and divides them by 100, rounding to the nearest single. Runs
// from 0 at midnight to the value of 23:59:59.99.
Single time_of_day();

} // namespace vorni
