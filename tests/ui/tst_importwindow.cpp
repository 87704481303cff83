// The production import window, driven offscreen. The file it reads is a real
// export of January 2024 (one home-care and one psychosocial record, with the
// manager data of another installation), made once for all the cases.
#include "JanelasTeste.h"
#include "support/CareRecords.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "core/app/Manager.h"
#include "core/base/IniFile.h"
#include "core/exchange/Export.h"
#include "core/exchange/Import.h"
#include "ui/exchange/FrmImportarJAVU.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QDateTime agora() { return QDateTime(QDate(2024, 2, 3), QTime(10, 20, 30)); }

// The labels that show what the chosen file holds.
const char *const kRotulosDoArquivo[] = {"lblNomeArq",  "lblCompetencia", "lblRespNome",    "lblRespSigla",
                                         "lblRespCNPJ", "lblSecretNome",  "lblSecretOrgao", "lblRegGravados"};

void gravar(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(dados), dados.size());
}

// A header line of 144 characters laid out by position, with its line end.
QByteArray cabecalho(const QByteArray &nome, const QByteArray &competencia, const QByteArray &gerado)
{
    return "01#QOX#" + competencia + "000001" + "1234" + nome.leftJustified(30, ' ')
           + QByteArray("SMS").leftJustified(6, ' ') + "12345678000199"
           + QByteArray("SECRETARIA DE SAUDE").leftJustified(40, ' ') + "E" + gerado
           + QByteArray("02.35").leftJustified(15, ' ') + QByteArray("202312").rightJustified(7, ' ') + "\r\n";
}

// Whether the dialog's filter lets a name through, letter case as written.
bool filtroAceita(const QString &filtro, const QString &nome)
{
    const QString padroes = filtro.section(u'(', 1).section(u')', 0, 0);
    for (const QString &p : padroes.split(u' ', Qt::SkipEmptyParts))
        if (QRegularExpression::fromWildcard(p, Qt::CaseSensitive).match(nome).hasMatch())
            return true;
    return false;
}

// The window shown, with the open dialog answered by `escolha` (empty:
// cancelled); the folder and filters each dialog was set up with are kept.
struct Janela {
    explicit Janela(TestHome &home) : w(*home.dm, home.session)
    {
        w.definirEscolha([this](QFileDialog &d) {
            pastas << QDir::cleanPath(d.directory().absolutePath());
            filtros = d.nameFilters();
            return escolha;
        });
        w.show();
    }
    template <typename T> T *c(const char *nome) { return filho<T>(&w, nome); }
    QString texto(const char *nome) { return c<QLabel>(nome)->text(); }
    bool ligado(const char *nome) { return c<QPushButton>(nome)->isEnabled(); }
    void escolher(const QString &arquivo)
    {
        escolha = arquivo;
        QTest::mouseClick(c<QPushButton>("btnSelecionarArquivo"), Qt::LeftButton);
    }
    void importar() { QTest::mouseClick(c<QPushButton>("BtnImportar"), Qt::LeftButton); }

    TFrmImportarJAVU w;
    QString escolha;
    QStringList pastas;
    QStringList filtros;
};

}  // namespace

class TstImportWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void janelaEmRepouso();
    void escolhaMostraOCabecalho();
    void escolhaCanceladaOuRecusada();
    void importaERecusaRepetidos();
    void recusasDaImportacao();

private:
    // A copy of the exported file in `pasta`, for the case to import or spoil.
    QString copiar(const QTemporaryDir &pasta);

    QTemporaryDir m_origem;
    QString m_exportado;
};

void TstImportWindow::initTestCase()
{
    QVERIFY(m_origem.isValid());
    TestHome home;
    db::Connection &c = home.db();
    SemearFatiaKit(c);
    GravarAtendimento(c, AtendimentoLimpo("1", "AD", false, 1));
    GravarAtendimento(c, AtendimentoLimpo("2", "PSI", false, 2));
    const app::DadosGestor gestor{
        QStringLiteral("PREFEITURA DE TESTE"), "SMS", "12345678000199", "SECRETARIA DE SAUDE", "355030", "SP", "M"};
    QVERIFY(app::GravarDadosGestor(c, gestor).concluido());
    exchange::PedidoExportacao pedido;
    pedido.pasta = m_origem.path();
    pedido.nome = QStringLiteral("MUNIC");
    pedido.relogio = agora;
    const exchange::ResultadoExportacao r = exchange::ExportarProducao(c, home.notifier, "202401", pedido);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.totais.registros, qint64(2));
    m_exportado = r.arquivo;
}

QString TstImportWindow::copiar(const QTemporaryDir &pasta)
{
    const QString destino = pasta.filePath(QFileInfo(m_exportado).fileName());
    if (!QFile::copy(m_exportado, destino))
        qFatal("could not copy the exported file");
    return destino;
}

void TstImportWindow::janelaEmRepouso()
{
    TestHome home(TestHome::Database::None);
    Janela j(home);
    QCOMPARE(j.w.windowTitle(), QStringLiteral("Importação da Produção Quiral"));
    // clang-format off
    const QList<QPair<const char *, QString>> textos = {
        {"pnlArquivo", "ARQUIVO"}, {"lblNomeArq", "Nome do Arquivo: "}, {"lblCompetencia", "Competência: "},
        {"pnlResponsavel", "ORGÃO RESPONSÁVEL PELA DIGITAÇÃO"},
        {"lblRespNome", "Nome:"}, {"lblRespSigla", "Sigla:"}, {"lblRespCNPJ", "CNPJ:"},
        {"pnlSecretaria", "SECRETARIA DE SAÚDE DE DESTINO "},
        {"lblSecretNome", "Nome: "}, {"lblSecretOrgao", "Orgão: "},
        {"pnlImportar", "ARQUIVO QOX A IMPORTAR"}, {"lblRegGravados", "Registros Gravados: "},
        {"lblCampoControle", "&Campo de Controle: "},
    };
    // clang-format on
    for (const auto &[nome, texto] : textos)
        QCOMPARE(j.texto(nome), texto);

    auto *controle = j.c<QLineEdit>("edtCampoControle");
    QCOMPARE(controle->text(), QStringLiteral("0000"));
    QVERIFY(!controle->isEnabled());
    QVERIFY(j.c<QLabel>("lblCampoControle")->buddy() == controle);

    QVERIFY(j.ligado("btnSelecionarArquivo"));
    QVERIFY(!j.ligado("BtnImportar"));
    QVERIFY(!j.ligado("btnGerarRelatorio"));
    QCOMPARE(j.c<QPushButton>("BtnFechar")->toolTip(), QStringLiteral("Fechar Formulário"));

    // Importing before any choice only says so.
    j.w.BtnImportarClick();
    QCOMPARE(home.notifier.texts(), QStringList{exchange::kMsgArquivoNaoSelecionado});
    QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("AVISO"));
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);

    QTest::keyClick(&j.w, Qt::Key_Escape);
    QVERIFY(!j.w.isVisible());
}

void TstImportWindow::escolhaMostraOCabecalho()
{
    TestHome home(TestHome::Database::None);
    QTemporaryDir dir;
    const QString pasta = QDir::cleanPath(dir.path());
    const QString arquivo = copiar(dir);
    Janela j(home);
    j.escolher(arquivo);
    QVERIFY2(home.notifier.messages.isEmpty(), qPrintable(home.notifier.texts().join(u'|')));

    // Nothing chosen before: the dialog starts at the operator's home and
    // offers production files whatever their letter case.
    QCOMPARE(j.pastas, QStringList{QDir::cleanPath(QDir::homePath())});
    QCOMPARE(j.filtros.size(), 1);
    for (const char *nome : {"AAMUNIC.JAN", "aamunic.jan", "Aa1.Fev"})
        QVERIFY2(filtroAceita(j.filtros.first(), QString::fromLatin1(nome)), nome);
    for (const char *nome : {"MUNIC.JAN", "XAA1.JAN"})
        QVERIFY2(!filtroAceita(j.filtros.first(), QString::fromLatin1(nome)), nome);

    QCOMPARE(j.texto("lblNomeArq"), QStringLiteral("Nome do Arquivo: ") + QDir::toNativeSeparators(arquivo));
    QCOMPARE(j.texto("lblCompetencia"), QStringLiteral("Competência: JAN/2024"));
    QCOMPARE(j.texto("lblRespNome").trimmed(), QStringLiteral("Nome: PREFEITURA DE TESTE"));
    QCOMPARE(j.texto("lblRespSigla").trimmed(), QStringLiteral("Sigla: SMS"));
    QCOMPARE(j.texto("lblRespCNPJ"), QStringLiteral("CNPJ: 12345678000199"));
    QCOMPARE(j.texto("lblSecretNome").trimmed(), QStringLiteral("Nome: SECRETARIA DE SAUDE"));
    QCOMPARE(j.texto("lblSecretOrgao"), QStringLiteral("Orgão (M)unicipal ou (E)stadual: M"));
    // Header, two records and their actions; the date the file was written.
    QCOMPARE(j.texto("lblRegGravados"), QStringLiteral("Registros gravados: 5  Data: 03/02/2024"));
    QVERIFY(j.ligado("BtnImportar"));
    QCOMPARE(j.w.arquivoEscolhido(), arquivo);
    QCOMPARE(base::IniFile(home.dm->qoxIni()).value("XUF", "IMP"), pasta);

    // The next dialog starts in that folder. A file's text is never markup.
    const QString marcado = dir.filePath("aamarca.dez");
    gravar(marcado, cabecalho("<b>X</b>", "202312", "20231215"));
    j.escolher(marcado);
    QCOMPARE(j.pastas.value(1), pasta);
    QCOMPARE(j.texto("lblRespNome").trimmed(), QStringLiteral("Nome: <b>X</b>"));
    QCOMPARE(j.texto("lblCompetencia"), QStringLiteral("Competência: DEZ/2023"));
    QCOMPARE(j.texto("lblSecretOrgao"), QStringLiteral("Orgão (M)unicipal ou (E)stadual: E"));
    QCOMPARE(j.texto("lblRegGravados"), QStringLiteral("Registros gravados: 1  Data: 15/12/2023"));
    for (const char *nome : kRotulosDoArquivo)
        QVERIFY2(j.c<QLabel>(nome)->textFormat() == Qt::PlainText, nome);
    QCOMPARE(j.w.arquivoEscolhido(), marcado);
}

void TstImportWindow::escolhaCanceladaOuRecusada()
{
    TestHome home(TestHome::Database::None);
    QTemporaryDir dir;
    const QString arquivo = copiar(dir);
    Janela j(home);

    // Cancelled with nothing chosen: nothing happens, nothing is remembered.
    j.escolher(QString());
    QVERIFY(home.notifier.messages.isEmpty());
    QVERIFY(!j.ligado("BtnImportar"));
    QCOMPARE(j.texto("lblNomeArq"), QStringLiteral("Nome do Arquivo: "));
    QVERIFY(!base::IniFile(home.dm->qoxIni()).contains("XUF", "IMP"));

    // Cancelled after a choice: the choice stands.
    j.escolher(arquivo);
    j.escolher(QString());
    QVERIFY(home.notifier.messages.isEmpty());
    QVERIFY(j.ligado("BtnImportar"));
    QCOMPARE(j.w.arquivoEscolhido(), arquivo);

    // A file without the header: a warning; the name shows the new file, the
    // header labels what they showed, and there is nothing to import.
    const QString semCabecalho = dir.filePath("AASEMCAB.JAN");
    gravar(semCabecalho, "04ABC\r\n05DEF\r\n");
    j.escolher(semCabecalho);
    QCOMPARE(home.notifier.messages.size(), 1);
    QVERIFY2(home.notifier.texts().first().startsWith(QStringLiteral("Não existe o header padrão do JAVU.")),
             qPrintable(home.notifier.texts().first()));
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
    QCOMPARE(j.texto("lblNomeArq"), QStringLiteral("Nome do Arquivo: ") + QDir::toNativeSeparators(semCabecalho));
    QCOMPARE(j.texto("lblCompetencia"), QStringLiteral("Competência: JAN/2024"));
    QCOMPARE(j.texto("lblRegGravados"), QStringLiteral("Registros gravados: 5  Data: 03/02/2024"));
    QVERIFY(!j.ligado("BtnImportar"));
    QVERIFY(j.w.arquivoEscolhido().isEmpty());

    // An empty file: the same.
    const QString vazio = dir.filePath("AAVAZIO.JAN");
    gravar(vazio, QByteArray());
    home.notifier.messages.clear();
    j.escolher(vazio);
    QCOMPARE(home.notifier.messages.size(), 1);
    QVERIFY2(home.notifier.texts().first().contains(QStringLiteral("vazio!")),
             qPrintable(home.notifier.texts().first()));
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
    QVERIFY(!j.ligado("BtnImportar"));
}

void TstImportWindow::importaERecusaRepetidos()
{
    TestHome home;
    SemearFatiaKit(home.db());
    QTemporaryDir dir;
    const QString arquivo = copiar(dir);
    const QString listagem = exchange::NomeListagemErros(arquivo);
    Janela j(home);
    j.escolher(arquivo);
    home.notifier.messages.clear();

    // While the import runs (the gauge moves) nothing else can start and the window stays.
    auto *gauge = j.c<QProgressBar>("ProgressBar1");
    QList<bool> durante;
    const QMetaObject::Connection vigia = QObject::connect(gauge, &QProgressBar::valueChanged, &j.w, [&](int valor) {
        if (valor == 0 || !durante.isEmpty())
            return;
        durante << j.ligado("BtnImportar") << j.ligado("btnSelecionarArquivo") << j.ligado("BtnFechar");
        QTest::keyClick(&j.w, Qt::Key_Escape);
        j.w.close();
    });
    j.importar();
    QObject::disconnect(vigia);
    QCOMPARE(durante, (QList<bool>{false, false, false}));
    QVERIFY(j.w.isVisible());

    // The import's own summary, and nothing more from the window.
    QCOMPARE(home.notifier.texts(), QStringList{exchange::kMsgImportado});
    QCOMPARE(home.rows("SELECT TP_INSTRUMENTO, DT_MOVIMENTO FROM S_QOX_AD"), (QStringList{"AD|202401", "PSI|202401"}));
    QCOMPARE(home.count("S_QOX_AD_ACOES"), qint64(2));
    QVERIFY(!QFileInfo::exists(listagem));
    QCOMPARE(gauge->value(), gauge->maximum());
    QVERIFY(j.ligado("BtnImportar"));
    QVERIFY(j.ligado("btnSelecionarArquivo"));
    QVERIFY(j.ligado("BtnFechar"));
    QVERIFY(!j.ligado("btnGerarRelatorio"));

    // The same file again: every record is already there. The summary is an
    // error box naming the listing written beside the file.
    home.notifier.messages.clear();
    j.importar();
    QCOMPARE(home.notifier.messages.size(), 1);
    const base::Message resumo = home.notifier.messages.first();
    QVERIFY2(resumo.text.startsWith(QStringLiteral("Alguns registros não foram importados ")), qPrintable(resumo.text));
    QVERIFY2(resumo.text.contains(QFileInfo(listagem).fileName()), qPrintable(resumo.text));
    QCOMPARE(resumo.icon, base::Icon::Error);
    QVERIFY(QFileInfo::exists(listagem));
    QCOMPARE(home.count("S_QOX_AD"), qint64(2));
    QVERIFY(j.ligado("BtnImportar"));
}

// The file's month is January; the processing month here is June.
void TstImportWindow::recusasDaImportacao()
{
    TestHome home(TestHome::Database::Current, QStringLiteral("202406"));
    QTemporaryDir dir;
    const QString arquivo = copiar(dir);
    Janela j(home);
    j.escolher(arquivo);
    home.notifier.messages.clear();

    // No kit yet: a warning, nothing read.
    j.importar();
    QCOMPARE(home.notifier.texts(), QStringList{exchange::kMsgKitNaoImportado});
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);

    // With the kit, the header is judged against the processing month, which
    // is more than four months after the file's: an error, nothing stored.
    SemearFatiaKit(home.db());
    home.notifier.messages.clear();
    j.importar();
    QCOMPARE(home.notifier.messages.size(), 1);
    QVERIFY2(home.notifier.texts().first().startsWith(exchange::kMsgCabecalhoInvalido),
             qPrintable(home.notifier.texts().first()));
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Error);
    QCOMPARE(home.count("S_QOX_AD"), qint64(0));
    QVERIFY(j.ligado("BtnImportar"));
    QVERIFY(j.ligado("BtnFechar"));
}

QTEST_MAIN(TstImportWindow)
#include "tst_importwindow.moc"
