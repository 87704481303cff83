// libFuzzer target over the DBF reader: any bytes, opened as a table, must
// either be refused with a DbfError or read completely (every field of every
// record) without a crash, a hang or a sanitizer report, and what the reader
// hands out must agree with its own header.
#include "core/reference/DbfReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using reference::ArquivoDBF;
using reference::DbfError;

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// The input lives in an anonymous memory file, reopened by path for each run;
// a file in /tmp per process when memory files are not available.
struct Entrada {
    int fd = -1;
    QString caminho;

    Entrada()
    {
        fd = memfd_create("fuzz_dbf", 0);
        if (fd >= 0) {
            caminho = QStringLiteral("/proc/self/fd/%1").arg(fd);
        } else {
            caminho = QStringLiteral("/tmp/fuzz_dbf.%1.dbf").arg(getpid());
            fd = ::open(caminho.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        }
        require(fd >= 0);
    }

    void escrever(const uint8_t *data, size_t size)
    {
        require(ftruncate(fd, 0) == 0);
        size_t feito = 0;
        while (feito < size) {
            const ssize_t n = pwrite(fd, data + feito, size - feito, off_t(feito));
            require(n > 0);
            feito += size_t(n);
        }
    }
};

void lerTudo(ArquivoDBF &f)
{
    const auto &campos = f.campos();
    require(f.registros() >= 0);
    require(f.campo(0).isEmpty());
    for (qsizetype i = 0; i < campos.size(); ++i) {
        require(campos[i].tamanho >= 0);
        if (!campos[i].nome.isEmpty())
            require(f.IndiceCampoDBF(campos[i].nome) > 0);
    }
    require(f.IndiceCampoDBF(QStringLiteral("LONGER_THAN_TEN")) == 0);

    for (int r = 1; r <= f.registros(); ++r) {
        f.LerRegistroDBF(r);
        f.apagado();
        for (int i = 1; i <= int(campos.size()); ++i) {
            const QByteArrayView v = f.campo(i);
            require(v.size() == campos[i - 1].tamanho);
            volatile char sink = v.isEmpty() ? 0 : v[v.size() - 1];
            (void)sink;
            require(f.ValorCampoDBF(i).size() == v.size());
        }
    }
    for (int fora : {0, -1, f.registros() + 1}) {
        bool recusado = false;
        try {
            f.LerRegistroDBF(fora);
        } catch (const DbfError &) {
            recusado = true;
        }
        require(recusado);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Entrada entrada;
    entrada.escrever(data, size);

    ArquivoDBF f;
    try {
        f.AbrirDBF(entrada.caminho);
        lerTudo(f);
        // The handle is reused for the next file: close, open again, and jump
        // straight to the last record.
        f.FecharDBF();
        f.AbrirDBF(entrada.caminho);
        if (f.registros() > 0) {
            f.LerRegistroDBF(f.registros());
            for (int i = 1; i <= int(f.campos().size()); ++i)
                f.campo(i);
            f.LerRegistroDBF(1);
        }
        f.FecharDBF();
    } catch (const DbfError &e) {
        require(!e.message().isEmpty());
    }
    return 0;
}
