/*
 * Holds one list shown by the editor, with its connection, table prefix and version. It also
 * provides the statement helpers the editor's operations share. Each helper builds its statement
 * through Prepara, which binds positional parameters. The helpers then differ only in how they run
 * it: buffered, forward-only, or without rows.
 */
#include "ui/editor/ListinoEditor.h"

#include <stdexcept>

#include "foundation/StrutturaListino.h"
#include "foundation/UnitTraduciMdb.h"

namespace sorvi {

ListinoEditor::ListinoEditor(TBraskConnection& conn, std::string pref, int ver, int idPri, std::string cache)
    : db(&conn), prefisso(std::move(pref)), versione(ver), idPrimaria(idPri), fileCache(std::move(cache)) {
    // Rejected before the object exists, so a bad prefix never reaches the table names that T()
    // builds by concatenation.
    if (!PrefissoValido(prefisso)) throw std::invalid_argument("Prefisso listino non valido: " + prefisso);
}

namespace {

// A statement with its text and parameters, not yet run.
std::unique_ptr<TBraskQuery2> Prepara(TBraskConnection& db, const std::string& testo,
                                      const std::vector<Variant>& parametri) {
    std::unique_ptr<TBraskQuery2> q = db.GetQuery();
    // A connection that gives no query or no SQL object raises EDatabaseError instead of answering
    // a null statement.
    if (!q || !q->SQL()) throw EDatabaseError("Listino non connesso");
    q->SQL()->SetText(testo);
    // Parameters are bound by position, 0 for the first placeholder.
    for (std::size_t i = 0; i < parametri.size(); ++i) q->SetParam(static_cast<int>(i), parametri[i]);
    return q;
}

}  // namespace

std::unique_ptr<TBraskQuery2> ApriQuery(TBraskConnection& db, const std::string& testo,
                                        const std::vector<Variant>& parametri) {
    std::unique_ptr<TBraskQuery2> q = Prepara(db, testo, parametri);
    q->Open();
    return q;
}

std::unique_ptr<TBraskQuery2> LeggiQuery(TBraskConnection& db, const std::string& testo,
                                         const std::vector<Variant>& parametri) {
    std::unique_ptr<TBraskQuery2> q = Prepara(db, testo, parametri);
    q->ApriAvanti();
    return q;
}

bool EseguiQuery(TBraskConnection& db, const std::string& testo, const std::vector<Variant>& parametri,
                 bool conMessaggio) {
    return Prepara(db, testo, parametri)->EseguiSQL(conMessaggio);
}

std::optional<std::int64_t> PrimoIntero(TBraskConnection& db, const std::string& testo,
                                        const std::vector<Variant>& parametri) {
    std::unique_ptr<TBraskQuery2> q = ApriQuery(db, testo, parametri);
    // An empty result or one without columns answers nothing rather than reading a missing field.
    if (q->isEmpty() || q->DataSet()->FieldCount() == 0) return std::nullopt;
    const Variant v = q->DataSet()->Field(0)->Value();
    if (v.IsNull()) return std::nullopt;
    return v.AsInteger();
}

std::string TrForm(const std::string& testo) { return TraduciTesto("FormEdit", testo); }
std::string TrMsg(const std::string& testo) { return TraduciTesto("MSG", testo); }

std::string Riempi(std::string formato, const std::vector<std::string>& argomenti) {
    std::size_t da = 0;
    for (const std::string& a : argomenti) {
        const std::size_t p = formato.find("%s", da);
        if (p == std::string::npos) break;
        formato.replace(p, 2, a);
        // Searching resumes after the inserted text, so a "%s" inside an argument stays: "%s e %s"
        // with {"%s","x"} gives "%s e x".
        da = p + a.size();
    }
    // Extra arguments are ignored; with too few, the remaining "%s" stay in the text.
    return formato;
}

}  // namespace sorvi
