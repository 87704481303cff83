// libFuzzer target over the production file reader: any bytes, read line by
// line as the import reads them, must be judged line by line without a
// crash, a hang or a sanitizer report; a line the checks accept must cut into
// its columns within its own bytes, and the chosen-file reading of the whole
// input must answer without reading past it.
#include "core/exchange/ProductionReader.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

QString entrada(const uint8_t *data, size_t size)
{
    static int fd = [] {
        int f = memfd_create("fuzz_production", 0);
        require(f >= 0);
        return f;
    }();
    require(ftruncate(fd, 0) == 0);
    size_t feito = 0;
    while (feito < size) {
        const ssize_t n = pwrite(fd, data + feito, size - feito, off_t(feito));
        require(n > 0);
        feito += size_t(n);
    }
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString caminho = entrada(data, size);
    QFile f(caminho);
    require(f.open(QIODevice::ReadOnly));
    exchange::LeitorLinhas leitor(f);
    QByteArray linha;
    bool longa = false;
    exchange::ChaveLida registro;
    while (leitor.proxima(linha, longa)) {
        require(linha.size() <= exchange::kMaximoLinha + 1);
        if (longa)
            continue;
        const bool primeira = leitor.numero() == 1;
        const QString problema = exchange::ConferirLinha(linha, primeira);
        if (primeira)
            (void)exchange::ValidarCabecalho(linha, QStringLiteral("202406"));
        if (!problema.isEmpty())
            continue;
        const QString tipo = exchange::TipoDaLinha(linha);
        if (tipo == QLatin1String("04") || tipo == QLatin1String("15")) {
            const exchange::AtendimentoLido r = exchange::LerAtendimento(linha);
            for (const auto &coluna : r.colunas)
                require(coluna.second.size() <= 40);
            require(r.chave.cns.size() == 15 && r.chave.cpf.size() == 11);
            (void)exchange::PacienteDaLinha(linha);
            registro = r.chave;
        } else if (tipo == QLatin1String("05") || tipo == QLatin1String("16")) {
            const exchange::AcaoLida a = exchange::LerAcao(linha);
            for (const auto &coluna : a.colunas)
                require(coluna.second.size() <= 15);
            (void)exchange::AcaoDoRegistro(registro, a.chave);
            (void)exchange::MensagemErroLinha(leitor.numero(), linha);
        }
    }
    (void)exchange::LerArquivoEscolhido(caminho);
    return 0;
}
