// The editor's pages for a compound's pictures and objects: the pictures
// page (the picture box with the picture and technical-sheet menus, and the
// versioned pictures) and the objects page. Each binds its widgets to
// TImmaginiEditor; the window tells them the current and selected codes.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QMenu;
class QTreeWidget;

namespace sorvi {

class TImageDBWidget;
class TImmaginiEditor;

// The commands' logic, asked at each use (the editor makes it again for
// each list it opens); nullptr when no list is open.
using FornitoreImmagini = std::function<TImmaginiEditor*()>;

// The codes the commands act on: the current code and every selected one.
struct CodiciScelti {
    std::string corrente;
    std::vector<std::string> selezionati;
};

class TPaginaImmagini : public QWidget {
    Q_OBJECT
public:
    // With riquadro the page uses that picture box (the window's) instead of
    // one of its own. The logic is bound to the box at each use.
    TPaginaImmagini(FornitoreImmagini logica, TImageDBWidget* riquadro = nullptr, QWidget* parent = nullptr);
    // logica must outlive the page.
    explicit TPaginaImmagini(TImmaginiEditor& logica, QWidget* parent = nullptr);

    // When set, asked for the codes before each command (the codes list's
    // selection); otherwise the codes given to ImpostaCodici are used.
    std::function<CodiciScelti()> FornitoreCodici;

    // Shows the picture and the versioned pictures of the current code.
    void ImpostaCodici(CodiciScelti codici);
    // Reloads the versioned pictures of the current code.
    void CaricaImmaginiVersione();

    // The menus, for the window to place as well (record grid row, menu bar).
    QMenu* MenuImmagine() const { return menuImmagine_; }
    QMenu* MenuScheda() const { return menuScheda_; }
    TImageDBWidget* Riquadro() const { return riquadro_; }
    QListWidget* ListaVersioni() const { return versioni_; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void CreaMenuImmagine();
    void CreaMenuScheda();
    void MenuVersioni(const QPoint& punto);
    // The logic bound to this page's picture box; nullptr without a list.
    TImmaginiEditor* L();

    FornitoreImmagini logica_;
    CodiciScelti codici_;
    TImageDBWidget* riquadro_ = nullptr;
    QListWidget* versioni_ = nullptr;
    QMenu* menuImmagine_ = nullptr;
    QMenu* menuScheda_ = nullptr;
};

class TPaginaOggetti : public QWidget {
    Q_OBJECT
public:
    TPaginaOggetti(FornitoreImmagini logica, QWidget* parent = nullptr);
    explicit TPaginaOggetti(TImmaginiEditor& logica, QWidget* parent = nullptr)
        : TPaginaOggetti([&logica] { return &logica; }, parent) {}
    // CaricaOggetti: the objects of the code.
    void CaricaOggetti(const std::string& codice);
    QTreeWidget* Lista() const { return lista_; }

private:
    FornitoreImmagini logica_;
    QTreeWidget* lista_ = nullptr;
};

}  // namespace sorvi
