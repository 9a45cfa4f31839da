// The price-list editor window: one modeless window per process (see
// EditorGlobale.h), working on one list at a time on its own connection.
//
// Three areas from left to right with splitters: the label trees (left), the
// page control of the codes and filters (centre; the codes list with its
// search line and tool bar, and below it the lower pages of the current
// code), and the page control of the record and the registry (right); a
// status bar of two panels below. Other editor pages plug in through
// AggiungiPagina, usually from a factory registered with RegistraPaginaEditor.
// Pages are freed before the window's connection and data module. A lower
// page whose object name is "TabImmaginiVersione" is hidden below table
// version 19, one named "TabEtichetteGenerici" is shown only above 20.
//
// What the window does to a list lives in plain classes (TOperazioniComposti,
// TPianoScrittura, the statement builders, TConnessioniListino); this class
// binds them to widgets. The codes list and the record are in FormEditCodici.cpp.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/editor/ConnessioniListino.h"
#include "ui/editor/ContestoEditor.h"
#include "ui/editor/QueryComposto.h"
#include "ui/editor/TabellaRecord.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace sorvi {
class TAttributi;
class TBraskConnection;
class TBraskQuery2;
class TDMMain;
class TImageDBWidget;
class TLingue;
}  // namespace sorvi

namespace sorvi::editor {

class TGrigliaRecord;
class TOperazioniComposti;
class TModelloCodici;

// Background of the lists that belong to the auxiliary list (its label tree,
// labels, objects, versioned pictures); the main list's are white.
inline constexpr QRgb ColoreListinoAux = 0xFFFFFAE1;

// Where a page goes.
enum class AreaEditor {
    Alberi,     // the left panel (label trees): stacked top to bottom
    Codici,     // the centre page control (after "Codici"; e.g. "Filtri")
    Inferiore,  // the lower pages of the current code ("Etichette", "Oggetti", ...)
    Record,     // the right page control (after "Dati Codice"; e.g. "Anagrafica Caratteristiche")
};

class TFormEdit : public QMainWindow, public TContestoEditor {
    Q_OBJECT
public:
    // Makes the window and its connection (not connected) and runs every
    // registered page factory.
    explicit TFormEdit(QWidget* parent = nullptr);
    ~TFormEdit() override;

    // ---- Page hooks ----------------------------------------------------------------------
    // Adds pagina (the window takes it) to an area; titolo is the tab's text
    // (translated under "FormEdit" at every show). Answers the tab's index
    // (0 for AreaEditor::Alberi).
    int AggiungiPagina(AreaEditor area, QWidget* pagina, const QString& titolo);
    // The page controls, for pages that must choose or hide tabs.
    QTabWidget* PagineCodici() const { return PagesCodiciFiltri; }
    QTabWidget* PagineInferiori() const { return PGEtOgg; }
    QTabWidget* PagineRecord() const { return PagesCodiceAnag; }
    // Menus "Utility" and "Extra" and the codes list's popup menu, for the
    // commands of other pages; the tool bar of the page "Codici".
    QMenu* MenuUtility() const { return m_MenuUtility; }
    QMenu* MenuExtra() const { return m_MenuExtra; }
    QMenu* MenuCodici() const { return PMCodici; }
    QToolBar* BarraCodici() const { return m_Barra; }
    // The picture box of the current compound.
    TImageDBWidget* RiquadroImmagine() const { return Image; }
    // The record grid (pages add rows' menus, e.g. the sheet menu).
    TGrigliaRecord* Griglia() const { return GridDatiComposto; }
    // Texts of the status panels 0 and 1.
    QString TestoPannello(int n) const;
    void ImpostaPannello(int n, const QString& testo);

    // ---- TContestoEditor -------------------------------------------------------------------
    TBraskConnection& Connessione() override { return *ADOConnection1; }
    bool Connesso() const override;
    int VersioneTabelle() const override { return m_versione_tabelle; }
    TParametriListini& Parametri() override { return m_ParamListini; }
    TDMMain* DammiDMMain() override;
    TLingue& Lingue() override { return *m_lingue; }
    void AggiornaRigheLingue() override;
    TAttributi* Attributi() override { return m_Attributi.get(); }
    void CaricaAttributi() override;
    void SelezionaLinguetta(const TLinguettaScelta& linguetta, const std::string& codice = {}) override;
    const TLinguettaScelta& Linguetta() const override;
    void MostraCodici(const std::string& sql, const std::vector<std::pair<std::string, Variant>>& parametri,
                      const std::string& codice = {}) override;
    void AggiornaListaCodici(const std::string& codice) override;
    std::string CodiceCorrente() const override { return m_CodAttuale; }
    std::vector<std::string> CodiciSelezionati() const override;
    void RicaricaDatiComposto() override;
    int SalvaCorpoComposto(const std::string& testo) override;

    // ---- Lists and connections ----------------------------------------------------------------
    TConnessioniListino& Connessioni() { return m_ConnessioniListino; }
    // Opens the active connection and sets up the lists shown; true on success.
    bool ApriConnessioneAttiva();
    // "Ricarica": reopens the active list (the pages reload through
    // SuCambioListino). False when a page kept the list (SuLasciaListino).
    bool ActRicaricaExecute();
    // A choice in "Listini caricati": entry k becomes active and is opened,
    // unless a page keeps the list open.
    void CBLisChange(int k);
    // "Carica listino sqlite", "Genera listino sqlite vuoto", "Comprimi listino sqlite".
    void Aggiuntilistinoutentesqlite1Click();
    void Generalistinosqlitevuoto1Click();
    void Comprimilistinosqlite1Click();
    // "Carica listino ADO": our connection dialog, whose string is added as a user list.
    void BtAddUserClick();
    // Picture kind of the complete fetch (settings key "PrelImm").
    bool PrelievoImmaginePelmor() const { return n_PrelievoImmaginePelmor; }
    void ImpostaPrelievoImmaginePelmor(bool valore) { n_PrelievoImmaginePelmor = valore; }
    int CompostoPopupHeight() const { return m_CompostoPopupHeight; }
    int CompostoPopupWidth() const { return m_CompostoPopupWidth; }

    // ---- Codes list and record ------------------------------------------------------------------
    TModelloCodici& ModelloCodici() const { return *m_ModelloCodici; }
    QTableView* VistaCodici() const { return LVCodici; }
    TTabellaRecord& RecordBuffer() { return QDatiCompostoForm; }
    // Whether the codes list shows a tab's codes (the order commands need it).
    bool CodiciSuLinguetta() const { return m_CodiciSuLinguetta; }
    // Selects the codes of the given rows (the first becomes current).
    void SelezionaRighe(const std::vector<int>& righe);
    void MostraDatiComposto(const std::string& codice);
    // Writes back what the user typed into the record (an open cell editor's
    // text included, unless it is no number: that is told and dropped), as
    // leaving the record does; before a command writes into the record from
    // outside, so that the command's values stand.
    void ScriviModificheRecord();
    void RicercaCodici(const std::string& codice);
    // The search line.
    void ImpostaRicerca(const std::string& testo, CampoRicerca campo, bool uguale, bool negata);
    // Commands of the page "Codici".
    void Creacompostovuoto1Click();
    void Duplica1Click();
    void ActRinominaCompostoExecute();
    void Elimina4Click();
    void ActInvisibiliExecute();
    void ActEvidenziaCodiciExecute();
    // "Evidenzia Visibilità": shows the third column with each code's reason
    // for being hidden by the host's most recent container, and the visible
    // count in status panel 0. Does nothing without a most recent container.
    void EvidenziaVisibilit1Click();
    void SpostaSuGiuCodiciClick(bool su);
    void Salvavariazioneordinamento1Click();
    void ActEliminaOrdinamentoExecute();
    void ActEditAttributiExecute();
    // The picture editor of the record grid's "Foto" row: the picture assigned
    // (empty: cleared) goes into Foto, the extension registered for its format
    // into TipoFoto (empty when cleared), and the record is posted.
    void GridDatiCompostoFotoEditPropertiesAssignPicture(const Blob& dati);
    // The row's "Carica...": a picture file chosen by the user is assigned;
    // a file that is no picture is refused with "Immagine non Valida".
    void CaricaFotoDaFile();
    // Action letters: toggles the letter in Azioni of the current record.
    void SStrutturali1Click(char lettera);
    // Answers the number of values in the chosen tab's path, 0 (after its
    // message) when the order cannot be changed now.
    int VerificaOrdinamento(std::vector<std::int32_t>* percorso);
    QAction* AzioneSalvaOrdinamento() const { return ActSalvaVariazioneOrdinamento; }

    // Set by the pages that own them: the attributes dialog ("Edit attributi",
    // run before the attributes are reloaded) and the body editor ("Editor
    // corpo composti"). Empty: the command does nothing more.
    std::function<void()> ApriDialogoAttributi;
    std::function<void()> ApriEditorCorpi;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Layout.
    void CreaMenu();
    QWidget* CreaPaginaCodici();
    // The page "Dati Codice": the record grid and its bar.
    QWidget* CreaGriglia();
    void CreaAzioniCodici();
    // Lifecycle.
    void FormShow();
    void FormHide();
    void ApplicaGates();
    void AggiungiVoceMenu(int k);
    void ChiudiConnessione();
    // Closes the list and empties the window: nothing of the list stays on screen.
    void SvuotaFinestra();
    bool ApriAusiliario(const std::string& aliasTesto);
    // Codes.
    void RiempiListaCodici(TBraskQuery2& q, const std::string& codice);
    void CaricaCodiciLinguetta(const std::string& codice);
    void CodiceScelto();
    // Posts the record's pending edit (written back to its own code).
    void RegistraModificaRecord();
    // Writes back what the post changed; false when the list refused a part of it.
    bool QDatiCompostoFormOldAfterPost();
    // The codes list's row of the record shown takes its description and attributes.
    void MostraRigaRecord();
    void AggiornaConteggio();
    bool ControllaCodice(const std::string& codice, bool perCopia);
    // Duplicate or rename of the current code, after asking the new code.
    void CopiaCodiceCorrente(bool rinomina);
    // The operations on the active list, whole compounds reaching both trees.
    TOperazioniComposti Operazioni();
    std::unique_ptr<TBraskQuery2> NuovaQuery(const std::string& sql);
    void MessaggioForm(const std::string& testo);
    std::string Tr(const std::string& testo) const;

    // Connection and statements (freed before the connection).
    std::unique_ptr<TBraskConnection> ADOConnection1;
    std::unique_ptr<TBraskQuery2> QDatiCompostoInterna;
    std::unique_ptr<TDMMain> m_DMMain;
    std::unique_ptr<TAttributi> m_Attributi;
    std::unique_ptr<TLingue> m_lingue;
    TParametriListini m_ParamListini;
    TConnessioniListino m_ConnessioniListino;
    TTabellaRecord QDatiCompostoForm;
    TLinguettaScelta m_Linguetta;
    // How the list was filled last: a tab, a search, or a statement of a page.
    enum class Riempimento { Linguetta, Ricerca, Query, Invisibili } m_Riempimento = Riempimento::Linguetta;
    std::string m_SqlCodici;
    std::vector<std::pair<std::string, Variant>> m_ParametriCodici;

    bool m_RiempendoCodici = false;
    bool m_CodiciSuLinguetta = false;
    bool m_EnablePost = false;
    int m_versione_tabelle = 0;
    int m_CompostoPopupHeight = 400, m_CompostoPopupWidth = 400;
    bool n_PrelievoImmaginePelmor = true;
    std::string m_CodAttuale;
    bool m_GatesApplicati = false;
    GatesVersione m_Gates{};

    // Widgets (owned by the window).
    QSplitter* m_Splitter = nullptr;
    QWidget* Panel5 = nullptr;
    QVBoxLayout* m_LayoutAlberi = nullptr;
    QLabel* m_SegnapostoAlberi = nullptr;
    QTabWidget* PagesCodiciFiltri = nullptr;
    QTabWidget* PGEtOgg = nullptr;
    QTabWidget* PagesCodiceAnag = nullptr;
    QComboBox* CBRicerca = nullptr;
    QLineEdit* EdRCod = nullptr;
    QToolButton* m_BtNegata = nullptr;
    QToolButton* m_BtUguale = nullptr;
    QToolBar* m_Barra = nullptr;
    TImageDBWidget* Image = nullptr;
    QTableView* LVCodici = nullptr;
    std::unique_ptr<TModelloCodici> m_ModelloCodici;
    TGrigliaRecord* GridDatiComposto = nullptr;
    QLabel* m_Pannelli[2] = {nullptr, nullptr};
    QMenu* m_MenuUtility = nullptr;
    QMenu* m_MenuListini = nullptr;
    QMenu* m_MenuExtra = nullptr;
    QMenu* PMCodici = nullptr;
    QMenu* PopupAzioni = nullptr;
    QMenu* PopupFoto = nullptr;
    QAction* ActRicaricaLinguette = nullptr;
    QAction* ActSalvaVariazioneOrdinamento = nullptr;
};

// The width of a widget in its splitter that outlives its hiding (the
// translations grid, "Splitter3"): a hidden widget answers, and is given,
// the width it takes when shown again; -1 outside a splitter.
int LarghezzaTenuta(const QWidget& w);
void ImpostaLarghezzaTenuta(QWidget& w, int larghezza);
// Shows or hides w; shown again, it takes its kept width (100 when it has none).
void MostraTenendoLarghezza(QWidget& w, bool mostra);

// A page factory: makes a page's widgets and adds them to the window
// (AggiungiPagina), subscribing to the context's notifications.
using FabbricaPagina = std::function<void(TFormEdit& form)>;
// Registers a factory run by every new editor window, in registration order.
// Registration happens once per process, before the first window.
void RegistraPaginaEditor(FabbricaPagina fabbrica);

}  // namespace sorvi::editor
