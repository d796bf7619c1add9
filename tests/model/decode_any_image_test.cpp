// The unit's EEPROM image is outside bytes: whatever they hold, decoding reads and writes
// only within the image and the model.
#include "decode_fixture.h"
#include "model/DecodificaEEPROM.h"
#include "support/Mutator.h"

#include <gtest/gtest.h>

#include <memory>

using namespace torvex;
using namespace torvex::test;

TEST(DecodeAnyImage, ImagesOfAnyBytesDecodeInEveryEditionAndResolution)
{
    Mutator m(2);
    for (int i = 0; i < 150; ++i) {
        // Every byte random, or a fill with one byte in four random, programmed or erased.
        ImageBuilder b(quint8(m.next()));
        const bool tutti = m.below(2);
        for (int a = 0; a < ByteBlocco; ++a) {
            if (tutti || m.below(4) == 0) {
                b.byte(a, int(m.below(256)));
                b.byte(IndirizzoBloccoInterno + a, int(m.below(256)));
            }
        }
        if (m.below(2))
            b.byte(3072, 0).byte(3073, 0x12);
        auto model = std::make_unique<DecodedModel>();
        ImpostazioniDecodifica s;
        s.Versione.VersioneVXA = i % 3 == 1;
        s.Versione.VersioneEN = i % 3 == 2;
        s.Risoluzione10Bit = m.below(2);
        DecodificoImmagine(b.image(), s, model->target());
        const QString id = LeggoIdentificativo(b.image());
        EXPECT_TRUE(id == QLatin1String(IdentificativoMancante) || id.contains(u'_')) << qPrintable(id);
    }
}
