#pragma once

// Written out because C++17 has no std::numbers.
constexpr double pi = 3.14159265358979323846;
