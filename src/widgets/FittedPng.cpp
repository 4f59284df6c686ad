/*
 * Shrinks a PNG through libpng by box averaging. Read builds a State, Open checks the signature
 * and creates the libpng structs, and Decode lets SetUp choose the transforms and size the
 * buffers. Each row then goes through Add into the sums, and Emit writes a target row once its
 * last source row is in. State owns the file, the structs and the buffers, so every early return
 * releases them by destroying it.
 */
#include "widgets/FittedPng.h"

#include <QFile>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace FittedPng {

namespace {

constexpr int kChannels = 4;

// Everything the reading needs lives here, on the heap: libpng reports an
// error by jumping back to the reading's frame, which therefore holds no
// object of its own that would need destroying.
struct State
{
    explicit State(QSize target)
        : size(target)
        , image(target, QImage::Format_RGBA8888)
    {
    }
    ~State()
    {
        // Open may have stopped halfway, so each handle is released only if it was obtained.
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }

    bool Open(const QString& path)
    {
        file = std::fopen(QFile::encodeName(path).constData(), "rb");
        // The image is null when its pixels could not be allocated.
        if (!file || image.isNull())
            return false;
        // These eight bytes are consumed here; Decode tells libpng so with png_set_sig_bytes.
        png_byte signature[8];
        if (std::fread(signature, 1, sizeof signature, file) != sizeof signature
            || png_sig_cmp(signature, 0, sizeof signature) != 0)
            return false;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
        info = png ? png_create_info_struct(png) : nullptr;
        return info != nullptr;
    }

    // Every source pixel adds to the target pixel it falls in.
    void Prepare(int sourceWidth, int sourceHeight)
    {
        width = sourceWidth;
        height = sourceHeight;
        row.resize(size_t(width) * kChannels);
        sums.assign(size_t(size.width()) * kChannels, 0);
        columnOf.resize(size_t(width));
        columnCount.assign(size_t(size.width()), 0);
        for (int x = 0; x < width; ++x) {
            // Ten source columns onto four go to 0 0 0 1 1 2 2 2 3 3, so columnCount becomes 3, 2,
            // 3, 2. The product is taken in 64 bits so that it cannot overflow an int.
            columnOf[size_t(x)] = int(qint64(x) * size.width() / width);
            ++columnCount[size_t(columnOf[size_t(x)])];
        }
    }

    int TargetRow(int y) const { return int(qint64(y) * size.height() / height); }

    void Add()
    {
        const png_byte* pixel = row.data();
        for (int x = 0; x < width; ++x, pixel += kChannels) {
            quint64* sum = &sums[size_t(columnOf[size_t(x)]) * kChannels];
            for (int c = 0; c < kChannels; ++c)
                sum[c] += pixel[c];
        }
        ++rowsAdded;
    }

    void Emit(int targetRow)
    {
        uchar* out = image.scanLine(targetRow);
        for (int x = 0; x < size.width(); ++x) {
            // The number of source pixels in the block: 3 columns by 2 rows divide the sum by 6,
            // rounding down.
            const quint64 count = quint64(columnCount[size_t(x)]) * quint64(rowsAdded);
            for (int c = 0; c < kChannels; ++c)
                out[x * kChannels + c] = uchar(count ? sums[size_t(x) * kChannels + c] / count : 0);
        }
        // The next target row starts from zero sums.
        std::fill(sums.begin(), sums.end(), 0);
        rowsAdded = 0;
    }

    // libpng requires that an error handler does not return; the jump lands in Decode's setjmp.
    static void OnError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
    static void OnWarning(png_structp, png_const_charp) { }

    QSize size;
    QImage image;
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int width = 0;
    int height = 0;
    int rowsAdded = 0;
    std::vector<png_byte> row;
    std::vector<quint64> sums;
    std::vector<int> columnOf;
    std::vector<int> columnCount;
};

// Any transform that ends in 8-bit RGBA, one pixel after another.
bool SetUp(State* s)
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(s->png, s->info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // With a source at least as large as the target both ways, every target row and column
    // receives a source pixel.
    if (interlace != PNG_INTERLACE_NONE || int(width) < s->size.width()
        || int(height) < s->size.height())
        return false;
    png_set_strip_16(s->png);
    png_set_packing(s->png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s->png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(s->png);
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(s->png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s->png);
    // Pictures with neither an alpha channel nor a tRNS chunk get an opaque fourth byte.
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(s->png, s->info, PNG_INFO_tRNS))
        png_set_add_alpha(s->png, 0xff, PNG_FILLER_AFTER);
    // After this call png_get_rowbytes reports the transformed row, which must match the buffer
    // png_read_row fills: 100 pixels need 400 bytes.
    png_read_update_info(s->png, s->info);
    if (png_get_rowbytes(s->png, s->info) != size_t(width) * kChannels)
        return false;
    s->Prepare(int(width), int(height));
    return true;
}

// A libpng error lands back here; no object of this frame needs its
// destructor then.
bool Decode(State* s)
{
    // Must come before the libpng calls below, since any of them may jump back here.
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_init_io(s->png, s->file);
    png_set_sig_bytes(s->png, 8);
    png_read_info(s->png, s->info);
    if (!SetUp(s))
        return false;
    for (int y = 0; y < s->height; ++y) {
        png_read_row(s->png, s->row.data(), nullptr);
        s->Add();
        // Five rows onto two map to 0 0 0 1 1, so rows are emitted after y = 2 and y = 4.
        if (y + 1 == s->height || s->TargetRow(y + 1) != s->TargetRow(y))
            s->Emit(s->TargetRow(y));
    }
    return true;
}

} // namespace

QImage Read(const QString& path, QSize size)
{
    if (size.isEmpty())
        return QImage();
    auto state = std::make_unique<State>(size);
    if (!state->Open(path) || !Decode(state.get()))
        return QImage();
    // The returned QImage shares the pixel data, which outlives the State.
    return state->image;
}

} // namespace FittedPng
