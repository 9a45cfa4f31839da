// The screen window tests measure against: the offscreen platform with one
// screen of 1280x1024 (its configuration in Schermo1280x1024.json), for a
// program whose windows must be seen to fit a usual display.
#pragma once

#include <cstdlib>
#include <string>

#include <QCoreApplication>

namespace sorvi::prova {

// Before the application is made (a static object's initialiser): puts the
// program on that screen when it would run offscreen anyway (QT_QPA_PLATFORM
// unset or "offscreen"); any other platform is left as chosen.
inline bool SchermoDiProva() {
    const char* piattaforma = std::getenv("QT_QPA_PLATFORM");
    if (QCoreApplication::instance() || (piattaforma && *piattaforma && std::string(piattaforma) != "offscreen"))
        return false;
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" SORVI_SOURCE_DIR "/tests/support/Schermo1280x1024.json", 1);
    return true;
}

}  // namespace sorvi::prova
