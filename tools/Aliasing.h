#pragma once

// How much of a distorted sine is aliasing: the sine sits on an FFT bin
// chosen so that no alias falls on or near a harmonic, the output is
// windowed (7-term Blackman-Harris, side lobes below -180 dB) and every bin
// is counted as a harmonic's or an alias's.
#include <cstddef>
#include <string>
#include <vector>

struct AliasingSignal {
    double sampleRate;
    std::size_t size;  // the FFT's, a power of two
    std::size_t bin;   // of the fundamental
    double frequency() const { return static_cast<double>(bin) * sampleRate / static_cast<double>(size); }
};

// The odd bin nearest `frequency` whose aliases (up to the 40th fold) all
// stay at least 16 bins from every harmonic; an odd bin with a power-of-two
// size never puts one on a harmonic.
AliasingSignal aliasingSignal(double frequency, double sampleRate, std::size_t size = 65536);

// `frames` samples of the sine at `amplitude`, in single precision.
std::vector<float> sine(const AliasingSignal& signal, double amplitude, std::size_t frames);

struct SpectrumLine {
    double frequency;
    double decibels;  // relative to the harmonics' total power
    bool harmonic;
};

struct AliasingFigures {
    double aliasedToHarmonicDb;    // all aliases against all harmonics
    double signalToAliasingDb16k;  // harmonics against aliases, both below 16 kHz
    double strongestAliasDb;       // the strongest alias, against all harmonics
    double strongestAliasFrequency;
    double strongestAliasBelowFundamentalDb;  // the same below the fundamental
    std::vector<SpectrumLine> lines;          // every bin up to half the rate
};

// `output` holds the signal's last `signal.size` frames, or more (the last are used).
AliasingFigures analyseAliasing(const AliasingSignal& signal, const std::vector<float>& output);
