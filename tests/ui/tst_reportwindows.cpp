// The consistency window and the error report's filter window, driven
// offscreen over a scratch database.
#include "JanelasTeste.h"
#include "support/CareRecords.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "ui/consistency/FrmConsistencia.h"
#include "ui/reports/FrmRel_RelacaoErrosConsistencia.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace {

// Returns the count as an int when the query yields an integer, else -1, so a failed or
// non-integer result can never pass a check such as `linhas > 0`.
int contar(db::Connection &c, const QString &sql)
{
    const db::Value v = c.scalar(sql);
    return std::holds_alternative<qint64>(v) ? int(std::get<qint64>(v)) : -1;
}

// Watches for the windows a step opens: closes each preview (noting its pages)
// and notes any other modal window.
struct Vigia {
    // The timer fires from whichever event loop is running, including the one a modal window runs
    // while it is open. So it can close a preview from inside the click that opened it, letting
    // that click return.
    Vigia()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            // Notes the preview's page count (-1 if its preview widget is not found) and whether
            // it was maximized, then rejects it so the step under test continues.
            if (auto *previa = qobject_cast<QPrintPreviewDialog *>(m)) {
                auto *w = previa->findChild<QPrintPreviewWidget *>();
                paginas << (w ? w->pageCount() : -1);
                maximizada = previa->isMaximized();
                previa->reject();
            } else if (m && m != dono && !qobject_cast<QProgressDialog *>(m)) {
                outras << QString::fromLatin1(m->metaObject()->className());
            }
        });
        timer.start(20);
    }
    QTimer timer;
    // The window under test, left out of `outras`. While null, the window itself would count as
    // "other" if it were modal.
    QWidget *dono = nullptr;
    QList<int> paginas;
    QStringList outras;
    bool maximizada = false;
};

// Stores one error row for competence 202401 and quex 1234567, with origin 'C', the given
// attendance number and patient CNS, and a start date of 2 January 2024. It commits so the
// report's query sees the row.
void erroGravado(db::Connection &c, const QString &numero, const QString &cns)
{
    c.execute(QStringLiteral("INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, "
                             "CO_CNS_PACIENTE, DT_INICIO, CO_ERRO, DS_DESCRICAO, FL_ORIGEM, TP_INSTRUMENTO) VALUES "
                             "('202401', :n, '202401', '1234567', :cns, '20240102', '0002', 'NOME', 'C', 'AD')"),
              {{"n", numero}, {"cns", cns}});
    c.commit();
}

}  // namespace

class TstReportWindows : public QObject {
    Q_OBJECT

private slots:
    void consistenciaLimpa();
    void consistenciaComErrosMostraORelatorio();
    void consistenciaQueFalhaGuardaOsErrosAnteriores();
    void filtrosDoRelatorio();
};

// A clean attendance must give exactly one success message with the information icon, and open no
// preview and no other window.
void TstReportWindows::consistenciaLimpa()
{
    TestHome home;
    SemearFatiaKit(home.db());
    GravarAtendimento(home.db(), AtendimentoLimpo("1", "AD", false, 1));
    TFrmConsistencia janela(*home.dm, home.session);
    janela.show();
    // Created before the click, because the click only returns once every window it opens has been
    // closed.
    Vigia vigia;
    vigia.dono = &janela;
    auto *consistir = filho<QPushButton>(&janela, "BtnConsistir");
    QTest::mouseClick(consistir, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("CONSISTÊNCIA CONCLUÍDA COM SUCESSO!")});
    QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("SUCESSO"));
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Information);
    QVERIFY(vigia.paginas.isEmpty() && vigia.outras.isEmpty());
    // Once per opening; closing is allowed again.
    QVERIFY(!consistir->isEnabled());
    QVERIFY(filho<QPushButton>(&janela, "BtnFechar")->isEnabled());
    QCOMPARE(filho<QPushButton>(&janela, "BtnFechar")->toolTip(), QStringLiteral("Fechar Formulário"));
}

// The key-only attendance yields consistency errors. The success text gains a second line, and the
// report's preview opens once, maximized.
void TstReportWindows::consistenciaComErrosMostraORelatorio()
{
    TestHome home;
    GravarAtendimento(home.db(), AtendimentoChave("1", "202401", "1234567", "100000000010002", "20240102"));
    TFrmConsistencia janela(*home.dm, home.session);
    janela.show();
    Vigia vigia;
    vigia.dono = &janela;
    QTest::mouseClick(filho<QPushButton>(&janela, "BtnConsistir"), Qt::LeftButton);
    QCOMPARE(home.notifier.texts(),
             QStringList{QStringLiteral("CONSISTÊNCIA CONCLUÍDA COM SUCESSO!\nVERIFIQUE O RELATÓRIO DE ERROS.")});
    QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("SUCESSO"));
    // The preview of every row, at once: no filter window.
    QCOMPARE(vigia.paginas.size(), 1);
    QVERIFY(vigia.paginas.first() >= 1);
    QVERIFY(vigia.maximizada);
    QVERIFY2(vigia.outras.isEmpty(), qPrintable(vigia.outras.join(u' ')));
}

// A first run fills the error table; a second run, whose inserts into that table fail, must report
// one error and leave those earlier rows in place.
void TstReportWindows::consistenciaQueFalhaGuardaOsErrosAnteriores()
{
    TestHome home;
    db::Connection &c = home.db();
    GravarAtendimento(c, AtendimentoChave("1", "202401", "1234567", "100000000010002", "20240102"));
    {
        TFrmConsistencia janela(*home.dm, home.session);
        Vigia vigia;
        janela.ConsistirClick();
    }
    const int linhas = contar(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD");
    QVERIFY(linhas > 0);
    // The stored patient name is changed so the second run works on data that differs from the
    // first.
    c.execute("UPDATE S_QOX_AD SET NM_PACIENTE = 'OUTRO'");
    c.commit();
    FalharEm(c, "S_ERROS_QOX_AD", "INSERT");
    home.notifier.messages.clear();
    TFrmConsistencia janela(*home.dm, home.session);
    janela.show();
    Vigia vigia;
    vigia.dono = &janela;
    QTest::mouseClick(filho<QPushButton>(&janela, "BtnConsistir"), Qt::LeftButton);
    QCOMPARE(home.notifier.messages.size(), 1);
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Error);
    QVERIFY(!home.notifier.contains(QStringLiteral("SUCESSO")));
    QVERIFY(vigia.paginas.isEmpty());
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD"), linhas);
}

// Three attendances with competences 202401, 202312 (movement 202401) and 202311. The lists hold
// only the first two months and their quex codes, not 11/2023 or 1111111.
void TstReportWindows::filtrosDoRelatorio()
{
    TestHome home;
    db::Connection &c = home.db();
    GravarAtendimento(c, AtendimentoChave("1", "202401", "7654321", "700000000000001", "20240102"));
    GravarAtendimento(
        c, AtendimentoChave("2", "202312", "1234567", "700000000000001", "20231202").com("DT_MOVIMENTO", "202401"));
    GravarAtendimento(c, AtendimentoChave("3", "202311", "1111111", "700000000000001", "20231102"));
    TFrmRel_RelacaoErrosConsistencia janela(*home.dm, home.session);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    // The texts of a combo box, in the order shown.
    auto itens = [&](const char *nome) {
        QStringList out;
        auto *cb = filho<QComboBox>(&janela, nome);
        for (int i = 0; i < cb->count(); ++i)
            out << cb->itemText(i);
        return out;
    };
    QCOMPARE(itens("CmbCompetencia"), (QStringList{"TODAS", "01/2024", "12/2023"}));
    QCOMPARE(itens("CmbQuex"), (QStringList{"TODOS", "1234567", "7654321"}));
    QCOMPARE(itens("CmbRegistros"),
             (QStringList{"TODOS", "REGISTROS IMPORTADOS COM ERROS", "REGISTROS DIGITADOS COM ERROS"}));

    Vigia vigia;
    vigia.dono = &janela;
    auto *imprimir = filho<QPushButton>(&janela, "BtnImprimir");
    auto *inicial = filho<QLineEdit>(&janela, "MskDataInicial");
    auto *final_ = filho<QLineEdit>(&janela, "MskDataFinal");
    auto *cns = filho<QLineEdit>(&janela, "EdtCns");
    struct Caso {
        const char *inicial, *final_;
        QString aviso;
        QLineEdit *foco;
    };
    // Each case has typed dates, the warning expected and the field that must get the focus back.
    // "31022024" is 31 February, "010120" is too short and "3201" is an incomplete final date.
    const Caso datas[] = {{"31022024", "", QStringLiteral("DATA INICIAL INVÁLIDA!"), inicial},
                          {"010120", "", QStringLiteral("DATA INICIAL INVÁLIDA!"), inicial},
                          {"01012024", "3201", QStringLiteral("DATA FINAL INVÁLIDA!"), final_}};
    for (const Caso &k : datas) {
        inicial->clear();
        final_->clear();
        QTest::keyClicks(inicial, k.inicial);
        QTest::keyClicks(final_, k.final_);
        home.notifier.messages.clear();
        // The focus is moved to the CNS field first, so the focus check shows that the window put
        // the focus back on the bad date.
        cns->setFocus();
        QTest::mouseClick(imprimir, Qt::LeftButton);
        QCOMPARE(home.notifier.texts(), QStringList{k.aviso});
        QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("AVISO"));
        QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
        QCOMPARE(QApplication::focusWidget(), k.foco);
    }
    inicial->clear();
    final_->clear();

    // Nothing to show: the warning, and the window stays for other filters.
    home.notifier.messages.clear();
    // With the dates cleared and no error rows stored yet, the filter finds nothing. The window
    // stays open and no preview appears.
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("O FILTRO SELECIONADO NÃO RETORNOU INFORMAÇÃO!")});
    QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("AVISO"));
    QVERIFY(janela.isVisible() && vigia.paginas.isEmpty());

    // A partial CNS containing a quote must simply match nothing, and give the same warning as any
    // other empty result.
    erroGravado(c, "1", "700000000000001");
    // A quote typed in the patient field is a value like any other.
    QTest::keyClicks(cns, "70000'");
    home.notifier.messages.clear();
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("O FILTRO SELECIONADO NÃO RETORNOU INFORMAÇÃO!")});
    cns->clear();
    // The full CNS, with both dates on the stored row's start date of 02/01/2024, gives a one-page
    // preview and no message.
    QTest::keyClicks(cns, "700000000000001");
    QTest::keyClicks(inicial, "02012024");
    QTest::keyClicks(final_, "02012024");
    home.notifier.messages.clear();
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QVERIFY(home.notifier.messages.isEmpty());
    QCOMPARE(vigia.paginas, QList<int>{1});
    // The lists as picked: a month shown as MM/YYYY, the keyed or imported rows.
    auto *competencia = filho<QComboBox>(&janela, "CmbCompetencia");
    auto *registros = filho<QComboBox>(&janela, "CmbRegistros");
    // Index 2 ("digitados") finds the origin-'C' row in 01/2024, while index 1 ("importados")
    // finds nothing. The month is chosen by its MM/YYYY text.
    competencia->setCurrentText("01/2024");
    registros->setCurrentIndex(2);
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QVERIFY(home.notifier.messages.isEmpty());
    QCOMPARE(vigia.paginas, (QList<int>{1, 1}));
    registros->setCurrentIndex(1);
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("O FILTRO SELECIONADO NÃO RETORNOU INFORMAÇÃO!")});
    // The only error row is in 202401, so 12/2023 with every kind of record finds nothing. The
    // window still stays open.
    competencia->setCurrentText("12/2023");
    registros->setCurrentIndex(0);
    home.notifier.messages.clear();
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{QStringLiteral("O FILTRO SELECIONADO NÃO RETORNOU INFORMAÇÃO!")});
    QVERIFY(janela.isVisible());
    QVERIFY(vigia.outras.isEmpty());
}

// Builds the application object and runs each private slot in declaration order.
QTEST_MAIN(TstReportWindows)
#include "tst_reportwindows.moc"
