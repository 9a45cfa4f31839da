// The hourglass cursor for the length of a scope, restored also when the
// work throws.
#pragma once

#include <QApplication>

namespace sorvi {

class CursoreAttesa {
public:
    // Shows the hourglass until the object goes.
    CursoreAttesa() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursoreAttesa() { QApplication::restoreOverrideCursor(); }
    CursoreAttesa(const CursoreAttesa&) = delete;
    CursoreAttesa& operator=(const CursoreAttesa&) = delete;
};

}  // namespace sorvi
