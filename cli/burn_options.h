// The options of `burn`: their parsing and checks, and the settings they give the burner.
#pragma once
#include "burn_command.h"
#include "component/qrxZavBPro.h"

#include <CLI/CLI.hpp>

#include <string>

struct TBurnSettings {
    TBurnOptions Options;
    std::string Speed = "max";
    bool TestWrite = false;
    bool Finalize = false;
    bool NoUnderrunProtection = false;
    int CacheMB = -1; // -1: the component's default
};

// The highest multiple --speed takes: above every recorder's top speed for its media.
constexpr int MaxSpeedMultiple = 64;
constexpr int MinCacheMB = 2;

// The multiple of a --speed value: 0 for "max", N for "Nx" with N from 1 to
// MaxSpeedMultiple; -1 for anything else.
int ParseSpeed(const std::string &text);

void AddBurnOptions(CLI::App *burn, TBurnSettings &s);

// Applies the settings after the scan and the selection, since a scan resets some; says on
// stderr when the cache asked for is more than the component can hold.
void ApplyBurnSettings(TZavBurnerPro &burner, TBurnSettings &s);
