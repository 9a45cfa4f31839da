// The size dialog of a preconfigured part ("Ingombro"): the real sizes the
// composition measures and the nominal names of the collection's menu tables
// ("MenuX_pcf", "MenuY_pcf", "MenuZ_pcf"), kept aligned by the user before OK.
//
// TIngombLogica does the work on six texts; the Qt dialog TIngomb binds its
// fields to them. Numbers are read with either separator and written with the
// process's decimal separator. Every question goes through TDialoghi.
#pragma once

#include <string>

namespace sorvi {

class TIngombLogica {
public:
    // Real sizes (X, Y, Z) and nominal names (XN, YN, ZN), UTF-8.
    std::string X, Y, Z;
    std::string XN, YN, ZN;

    // On showing: the nominal names from the real sizes.
    void FormShow() { Real2NomClick(); }
    // Axis by axis (X, Y, Z): the nominal text takes the real text, then the
    // menu entry within 0.1 of its value when there is one. A real text that
    // is not a number is reported to the user and stops the pass there;
    // answers false then.
    bool Real2NomClick();
    // For each axis whose nominal text names a menu entry: the real text takes
    // the entry's value (shortest general form).
    void Nom2RealClick();
    // True when every axis whose nominal text names a menu entry has the real
    // text of that entry's value; otherwise shows "Situazione non Allineata"
    // and answers false (the dialog stays open).
    bool OKBtnClick();
};

}  // namespace sorvi
