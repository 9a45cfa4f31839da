// The editor's pages for a compound's pictures and objects: the pictures
// page (the picture box with the picture and technical-sheet menus, and the
// versioned pictures) and the objects page. Each binds its widgets to
// TImmaginiEditor; the window tells them the current and selected codes.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QListWidget;
class QMenu;
class QTreeWidget;

namespace sorvi {

class TImageDBWidget;
class TImmaginiEditor;

// The codes the commands act on: the current code and every selected one.
struct CodiciScelti {
    std::string corrente;
    std::vector<std::string> selezionati;
};

class TPaginaImmagini : public QWidget {
    Q_OBJECT
public:
    // logica must outlive the page; the page becomes its picture box.
    TPaginaImmagini(TImmaginiEditor& logica, QWidget* parent = nullptr);
    ~TPaginaImmagini() override;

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

    TImmaginiEditor& logica_;
    CodiciScelti codici_;
    TImageDBWidget* riquadro_ = nullptr;
    QListWidget* versioni_ = nullptr;
    QMenu* menuImmagine_ = nullptr;
    QMenu* menuScheda_ = nullptr;
};

class TPaginaOggetti : public QWidget {
    Q_OBJECT
public:
    TPaginaOggetti(TImmaginiEditor& logica, QWidget* parent = nullptr);
    // CaricaOggetti: the objects of the code.
    void CaricaOggetti(const std::string& codice);
    QTreeWidget* Lista() const { return lista_; }

private:
    TImmaginiEditor& logica_;
    QTreeWidget* lista_ = nullptr;
};

}  // namespace sorvi
