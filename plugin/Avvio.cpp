#include "plugin/Avvio.h"

#include <memory>

#include "browser/ConfineHost.h"
#include "browser/ScriptComposti.h"
#include "plugin/ImplItfOggetti.h"
#include "plugin/ImplItfContainer.h"
#include "plugin/USink.h"
#include "foundation/Host.h"
#include "foundation/ULingueMot.h"
#include "foundation/UnitTraduciMdb.h"
#include "platform/CodePage.h"
#include "ui/DialoghiQt.h"
#include "ui/Ingombs.h"
#include "ui/Splash1.h"
#include "ui/UPreferitiForm.h"

namespace sorvi {

namespace {

// The objects that live from start-up to unload.
struct Oggetti {
    std::unique_ptr<TSorviObject> sorvi;
    std::unique_ptr<TSorviEvent> evento;
    std::unique_ptr<IStatusNotifyImpl> sink;
};

Oggetti& Globali() {
    static Oggetti o;
    return o;
}

// Runs one step of the start-up or the unload; a failing step is logged and
// the others still run.
template <class F>
void Passo(const char* nome, F&& f) noexcept {
    AlConfine(nome, std::forward<F>(f));
}

// Opens the editor window; false, logged, when there is none yet or it
// cannot be shown.
bool ApriEditor() {
    const auto& mostra = Moduli().MostraEditor;
    if (!mostra) {
        LogHost("Editor non disponibile");
        return false;
    }
    return mostra();
}

}  // namespace

// ---- Start-up and unload -----------------------------------------------------------

void AvvioLibreria() noexcept {
    Passo("AvvioLibreria.CaricaHost", [] { CaricaHost(); });
    Passo("AvvioLibreria", [] {
        Oggetti& o = Globali();
        o.sorvi = std::make_unique<TSorviObject>();
        o.evento = std::make_unique<TSorviEvent>();
        o.sink = std::make_unique<IStatusNotifyImpl>();
        Processo() = ValoriProcesso{};
        Moduli();  // made now, so that it outlives the unload at process exit
        AzzeraStatoISorvi();
        AzzeraValoriContainer();
        CreaContainer = &CreaSorviContainer;
        ImpostaModalitaISorvi([] { return ModalitaISorvi(); });
    });
    // The windows layer below answers through seams set here.
    Passo("AvvioLibreria.Finestre", [] {
        ImpostaDialoghiPredefiniti(&DialoghiFinestre());
        ImpostaAvanzamento(&AvanzamentoFinestra());
        ImpostaMostraIngombro(MostraIngombroQt);
        Moduli().NotificaEvento = [](std::int32_t ttype, const std::string& msg) { NotificaEvento(ttype, msg); };
    });
}

void ChiusuraLibreria() noexcept {
    Oggetti& o = Globali();
    // Made on first use (the favourites' root name): it goes with the plug-in.
    Passo("ChiusuraLibreria.Traduttore", [] { LiberaTraduttore(); });
    // A window must not outlive the code that draws it.
    Passo("ChiusuraLibreria.Preferiti", [] { LiberaPreferitiGlobale(); });
    Passo("ChiusuraLibreria.IniFile", [] { LiberaIniFile(); });
    Passo("ChiusuraLibreria.LibreriaArticoli", [] {
        if (Moduli().ScaricaLibreriaArticoli) Moduli().ScaricaLibreriaArticoli();
    });
    Passo("ChiusuraLibreria.Evento", [&o] { o.evento.reset(); });
    Passo("ChiusuraLibreria.Sorvi", [&o] {
        // The container kept for the old methods goes with the object that used it.
        AzzeraStatoISorvi();
        o.sorvi.reset();
    });
    Passo("ChiusuraLibreria.Sink", [&o] {
        if (o.sink) o.sink->Unadvise();
        o.sink.reset();
    });
    Passo("ChiusuraLibreria.Valori", [] {
        Processo() = ValoriProcesso{};
        AzzeraValoriContainer();
        ImpostaModalitaISorvi({});
    });
    Passo("ChiusuraLibreria.ScaricaHost", [] { ScaricaHost(); });
}

TSorviObject* SorviGlobale() { return Globali().sorvi.get(); }
TSorviEvent* EventoGlobale() { return Globali().evento.get(); }
IStatusNotifyImpl* SinkGlobale() { return Globali().sink.get(); }

bool CaricamentoOrdine() {
    const IStatusNotifyImpl* s = SinkGlobale();
    return s && s->LoadingOrder();
}

// ---- Host entry operations --------------------------------------------------------------

bool createSorvi(void*) {
    if (Processo().SorviCreato) return false;
    return createSorvi2();
}

bool createSorvi2() {
    LogHost("{ createSorvi2");
    const bool era = Processo().SorviCreato;
    Processo().SorviCreato = true;
    LogHost("}// createSorvi2");
    return !era;
}

bool destroySorvi() {
    LogHost("{ destroySorvi");
    if (Moduli().LiberaEditor) Moduli().LiberaEditor();
    ValoriProcesso& p = Processo();
    if (!p.SorviCreato) {
        LogHost("}// destroySorvi");
        return false;
    }
    if (Moduli().ScaricaLibreriaArticoli) Moduli().ScaricaLibreriaArticoli();
    LiberaTraduttore();
    p.SorviCreato = false;
    // The next opening of the editor runs its component initialisation again.
    p.ComponentiInizializzati = false;
    LogHost("}// destroySorvi");
    return true;
}

bool showSorviLess() {
    LogHost("{ showSorviLess");
    bool aperto = false;
    try {
        aperto = ApriEditor();
    } catch (...) {
        LogHost("}// showSorviLess");
        throw;
    }
    LogHost("}// showSorviLess");
    return aperto;
}

bool showCdc() {
    EseguiComando("esegui OnOpenDialogCMP");
    ApriEditor();
    return true;
}

bool showCpreconf(std::int32_t prec) {
    EseguiComando(prec != 0 ? "esegui OnOpenDialogPCF" : "esegui OnOpenDialogCOMP");
    ApriEditor();
    return true;
}

bool apriListinoString(const std::string& nome) {
    if (!ModalitaISorvi()) {
        Messaggio("apriListinoString Obsoleta");
        return false;
    }
    ImpostaListinoISorvi(AnsiToUtf8(nome));
    ISorviContainer* c = ContainerISorvi();
    return c && c->apriListino(nome.c_str()) > 0;
}

}  // namespace sorvi
