// The modal window "Importazione/Esportazione Guidata": one page per task of
// TLogicaParz, whose widgets it binds. The window collects the choices, runs
// the task with an hourglass cursor and disabled meanwhile, and shows the
// progress of long tasks in a progress dialog that can cancel them.
#pragma once

#include <memory>
#include <string>

#include <QDialog>

#include "ui/guidata/FormParzLogica.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace sorvi {

class AvanzamentoParz;

class TFormParz final : public QDialog {
    Q_OBJECT
public:
    // avanzamento: where long tasks report (nullptr: the window's own progress
    // dialog); kept, not owned.
    explicit TFormParz(QWidget* padre = nullptr, IAvanzamento* avanzamento = nullptr);
    ~TFormParz() override;

    // Opens the list conn in the window's own data module (before showing).
    void SettaConnString(const std::string& conn);
    TLogicaParz& Logica() { return *logica_; }

    // The pages, in order, and the widgets the tests drive.
    QTabWidget* PageControl = nullptr;
    QLineEdit *DirCon = nullptr, *EdSqlite = nullptr, *FileImp = nullptr, *FileDati = nullptr,
              *EdPathImg = nullptr, *edNameFileExcel = nullptr, *edPathImgExcel = nullptr,
              *edNameFileExcelGenerici = nullptr, *DirImmVer = nullptr;
    QCheckBox *CBDescDB = nullptr, *CBSenzaImmagini = nullptr, *CBCodImm = nullptr, *CBSoloComp = nullptr,
              *CBSvuota = nullptr, *CBTrad = nullptr, *CBDescDBImp = nullptr, *CBSoloNuovi = nullptr,
              *CBDesPrincipale = nullptr, *CBDesLingua = nullptr, *cbImpDescDBExcel = nullptr,
              *cbImpDescDBExcelLingua = nullptr, *cbSoloNuoviExcel = nullptr, *CBImmaginiHtmlSoloVuote = nullptr;
    QComboBox *cbExtImg = nullptr, *cbAzioneExcel = nullptr;
    QPushButton *AvvConfronto = nullptr, *BtExpSqlite = nullptr, *BtSqlite = nullptr, *AvvImporta = nullptr,
                *BtSelFileImp = nullptr, *BtSelFile = nullptr, *BtAvviaDati = nullptr, *BtSelDir2 = nullptr,
                *BTAggiornaImmagini = nullptr, *BtAvvioMassivo = nullptr, *btImpExcel = nullptr,
                *btImpExcelGenerici = nullptr, *BTAggiorna = nullptr, *BtAvviaImmVer = nullptr,
                *BTGeneraImmaginiHtml = nullptr, *BtEsci = nullptr;
    QRadioButton *RBSoloFile = nullptr, *RBEsegui = nullptr;
    // Label1: the text import's total; LabelExcel, LabelGenerici: the Excel imports' totals, each on its page.
    QLabel *LabExp = nullptr, *Label1 = nullptr, *LbVersione = nullptr, *LabelExcel = nullptr, *LabelGenerici = nullptr;
    QPlainTextEdit* MemoAggiorna = nullptr;
    QProgressBar* PBImmaginiHtml = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* PaginaEsporta();
    QWidget* PaginaImporta();
    QWidget* PaginaCambiaDati();
    QWidget* PaginaMassivo();
    QWidget* PaginaExcel();
    QWidget* PaginaStruttura();
    QWidget* PaginaGenerici();
    QWidget* PaginaImmaginiVersione();
    QWidget* PaginaHtml();

    // Runs f with the hourglass and the window disabled, both restored on every path.
    template <class F>
    void Lavora(F&& f);
    // A "..." button that fills box with a folder.
    QPushButton* BottoneCartella(QLineEdit* box);

    void Esporta();
    void EsportaSqlite();
    void ScegliSqlite();
    void ScegliFileTesto(QLineEdit* box);
    void ScegliFileExcel(QLineEdit* box);
    void Importa();
    void AggiornaDati();
    void AggiornaImmagini();
    void Massivo();
    void ImportaExcel();
    void ImportaGenerici();
    void AggiornaStruttura();
    void ImportaImmaginiVersione();
    void GeneraImmaginiHtml();

    std::unique_ptr<AvanzamentoParz> proprio_;
    std::unique_ptr<TLogicaParz> logica_;
};

}  // namespace sorvi
