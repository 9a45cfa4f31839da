// The texts of a loaded code that are often empty (description, user fields,
// translations, actions, technical fields ...), packed into one block: an
// empty text takes no room, and a code with none holds no block at all.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi {

class TestiCodice {
public:
    // The texts held, each at its own position.
    enum Campo : unsigned {
        Descr,
        FiltroAux,
        User1,  // .. User1 + 4
        Codview = User1 + 5,
        Azioni,
        Traduzione1,  // .. Traduzione1 + 9
        Attributo = Traduzione1 + 10,
        DescrOri,
        TipoBitMap,
        CampiTecnici,  // a list of texts (ListaCampi)
        NumeroCampi
    };
    // One text per position.
    using Valori = std::array<std::string_view, NumeroCampi>;

    TestiCodice() = default;
    TestiCodice(const TestiCodice& altro);
    TestiCodice& operator=(const TestiCodice& altro);
    TestiCodice(TestiCodice&&) noexcept = default;
    TestiCodice& operator=(TestiCodice&&) noexcept = default;

    // The text at c; empty when none. Valid until the next change of this block.
    std::string_view Leggi(Campo c) const;
    // Replaces the text at c (the block is made anew; views handed out before lapse).
    void Scrivi(Campo c, std::string_view testo);
    // Makes the whole block from valori, one text per position.
    void Componi(const Valori& valori);

    // The texts of a list stored at CampiTecnici, in order.
    std::vector<std::string> ListaCampi() const;
    // The texts of lista joined as Componi stores a list position.
    static std::string ComponiLista(const std::vector<std::string>& lista);
    // Appends one text to a list made by ComponiLista.
    static void AggiungiALista(std::string& lista, std::string_view testo);
    // Appends the text campo "=" valore; a technical field's name of a
    // list's own columns is kept as one byte.
    static void AggiungiCampo(std::string& lista, std::string_view campo, std::string_view valore);

private:
    std::size_t Dimensione() const;
    std::unique_ptr<char[]> m_Blocco;  // nil when every text is empty
};

}  // namespace sorvi
