// The entry rules the capture windows apply before they write.
#include "core/capture/EntryRules.h"

#include <QTest>

using capture::AcaoDigitada;
using domain::AcaoGravada;

namespace {

AcaoGravada gravada(const char *proc, const char *data, const char *qtd, const char *cns = "700000000000001",
                    const char *cbo = "225125")
{
    AcaoGravada a;
    a.CO_ACAO = QString::fromLatin1(proc);
    a.DT_REALIZACAO = QString::fromLatin1(data);
    a.NO_QUANTIDADE = QString::fromLatin1(qtd);
    a.CO_CNS_MEDICO = QString::fromLatin1(cns);
    a.CO_CBO = QString::fromLatin1(cbo);
    return a;
}

}  // namespace

Q_DECLARE_METATYPE(QList<AcaoGravada>)

class TstCapture : public QObject {
    Q_OBJECT

private slots:
    void inclusao_data();
    void inclusao();
    void usuarioDroga();
    void janela_data();
    void janela();
};

void TstCapture::inclusao_data()
{
    // Hand-aligned cases: the stored rows, the typed action, the procedures
    // allowed once per record, and the answer.
    // clang-format off
    QTest::addColumn<QList<AcaoGravada>>("gravadas");
    QTest::addColumn<QString>("procedimento");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<QStringList>("unicos");
    QTest::addColumn<int>("esperado");
    const QList<AcaoGravada> uma{gravada("0301050074", "20240110", "1")};
    QTest::newRow("no actions yet") << QList<AcaoGravada>{} << "0301050074" << "20240110" << "0" << QStringList{} << 0;
    QTest::newRow("another day") << uma << "0301050074" << "20240111" << "1" << QStringList{} << 0;
    QTest::newRow("duplicate, typed unpadded") << QList<AcaoGravada>{gravada("301050074", "20240110", "1")}
                                               << "0301050074" << "20240110" << "2" << QStringList{} << 2;
    QTest::newRow("once per record") << uma << "0301050074" << "20240111" << "1" << QStringList{"0301050074"} << 3;
    QTest::newRow("duplicate row, then the maximum") << QList<AcaoGravada>{gravada("0301050074", "20240110", "1"), gravada("0301050074", "20240112", "1")}
                                                     << "0301050074" << "20240110" << "1" << QStringList{"0301050074"} << 3;
    QTest::newRow("zero among positives") << uma << "0101010010" << "20240111" << "0" << QStringList{} << 4;
    QTest::newRow("positive among zeros") << QList<AcaoGravada>{gravada("0101010010", "20240110", "0")}
                                          << "0301050074" << "20240111" << "3" << QStringList{} << 4;
    QTest::newRow("zero among zeros") << QList<AcaoGravada>{gravada("0101010010", "20240110", "0")}
                                      << "0101010029" << "20240111" << "0" << QStringList{} << 0;
    QTest::newRow("stored quantity not a number") << QList<AcaoGravada>{gravada("0101010010", "20240110", "x")}
                                                  << "0101010029" << "20240111" << "" << QStringList{} << 0;
    QTest::newRow("zero rule over a duplicate") << QList<AcaoGravada>{gravada("0101010010", "20240110", "0")}
                                                << "0101010010" << "20240110" << "1" << QStringList{} << 4;
    // clang-format on
}

void TstCapture::inclusao()
{
    QFETCH(QList<AcaoGravada>, gravadas);
    QFETCH(QString, procedimento);
    QFETCH(QString, data);
    QFETCH(QString, quantidade);
    QFETCH(QStringList, unicos);
    QFETCH(int, esperado);
    const AcaoDigitada nova{procedimento, data, quantidade, QStringLiteral("700000000000001"), QStringLiteral("225125")};
    QStringList perguntados;
    const auto maximo = [&](const QString &p) {
        perguntados << p;
        return unicos.contains(p) ? 1 : 99;
    };
    QCOMPARE(int(capture::DecidirInclusaoAcao(gravadas, nova, maximo)), esperado);
    QVERIFY(perguntados.size() <= 1);  // the maximum is asked once, for the typed procedure
}

void TstCapture::usuarioDroga()
{
    QCOMPARE(capture::MontarUsuarioDroga(false, false, false), QStringLiteral("N"));
    QCOMPARE(capture::MontarUsuarioDroga(true, false, false), QStringLiteral("SA"));
    QCOMPARE(capture::MontarUsuarioDroga(false, true, true), QStringLiteral("SCO"));
    QCOMPARE(capture::MontarUsuarioDroga(true, true, true), QStringLiteral("SACO"));
}

void TstCapture::janela_data()
{
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("movimento");
    QTest::addColumn<bool>("fora");
    QTest::newRow("three months before") << "202310" << "202401" << false;
    QTest::newRow("four months before") << "202309" << "202401" << true;
    QTest::newRow("the same month") << "202401" << "202401" << false;
    QTest::newRow("no processing month") << "202001" << "" << false;
}

void TstCapture::janela()
{
    QFETCH(QString, competencia);
    QFETCH(QString, movimento);
    QFETCH(bool, fora);
    QCOMPARE(capture::ForaDaJanela(competencia, movimento), fora);
}

QTEST_GUILESS_MAIN(TstCapture)
#include "tst_capture.moc"
