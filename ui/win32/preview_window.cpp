/*
 * Turns a model's four-view picture and its notes into a window of its own. ShowPreviewWindow
 * draws the picture, MakePreview repacks it into a DIB and joins the notes, and the heap Preview
 * is passed to CreateWindowExW as the creation parameter. WindowProc stores it at WM_NCCREATE,
 * paints from it and deletes it at WM_NCDESTROY. The class is registered on first use.
 */
#include "ui/win32/preview_window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "frontend/preview.h"
#include "model/platform.h"

namespace kesh {
namespace {

constexpr const wchar_t* kClassName = L"KeshPreview";
constexpr int kMargin = 8;
constexpr int kNotesHeight = 64;

// What one preview window shows: the picture as a bottom-up-free 24-bit DIB (rows of BGR
// padded to 4 bytes, top row first) and the notes.
struct Preview {
    BITMAPINFO info{};
    std::vector<uint8_t> bits;
    std::wstring notes;
    int width = 0;
    int height = 0;
};

std::unique_ptr<Preview> MakePreview(const PreviewPicture& drawn) {
    auto preview = std::make_unique<Preview>();
    const RgbImage& picture = drawn.picture;
    preview->width = picture.width;
    preview->height = picture.height;
    // An empty picture leaves bits empty and the header zeroed; Paint then draws only the notes,
    // from the top margin.
    if (!picture.empty()) {
        // Each row is 3 bytes a pixel rounded up to a multiple of 4: a width of 641 gives 1923,
        // padded to 1924.
        const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) & ~size_t{3};
        preview->bits.assign(stride * static_cast<size_t>(picture.height), 0);
        for (int32_t y = 0; y < picture.height; ++y) {
            uint8_t* row = preview->bits.data() + stride * static_cast<size_t>(y);
            for (int32_t x = 0; x < picture.width; ++x) {
                const uint8_t* rgb = picture.At(x, y);
                // The picture is RGB and a 24-bit DIB stores blue, green, red.
                row[3 * x + 0] = rgb[2];
                row[3 * x + 1] = rgb[1];
                row[3 * x + 2] = rgb[0];
            }
        }
        BITMAPINFOHEADER& header = preview->info.bmiHeader;
        header.biSize = sizeof(header);
        header.biWidth = picture.width;
        header.biHeight = -picture.height;  // top row first
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
    }
    for (const std::string& note : drawn.notes) {
        // CRLF between notes, so DrawTextW breaks the lines.
        if (!preview->notes.empty()) preview->notes += L"\r\n";
        preview->notes += WideFromUtf8(note);
    }
    return preview;
}

void Paint(HWND window, const Preview& preview) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    int notesTop = kMargin;
    if (!preview.bits.empty()) {
        // The picture fills the width above the notes, keeping its shape.
        const int room = std::max(1, static_cast<int>(client.bottom) - kNotesHeight - kMargin);
        // With the default client of 640 by 712, room is 712 - 64 - 8 = 640, side is 640, and the
        // notes start at 648.
        const int side = std::max(1, std::min(static_cast<int>(client.right), room));
        SetStretchBltMode(dc, HALFTONE);
        StretchDIBits(dc, (client.right - side) / 2, 0, side, side, 0, 0, preview.width,
                      preview.height, preview.bits.data(), &preview.info, DIB_RGB_COLORS, SRCCOPY);
        notesTop = side + kMargin;
    }
    if (!preview.notes.empty()) {
        RECT text{kMargin, notesTop, client.right - kMargin, client.bottom - kMargin};
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, preview.notes.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_WORDBREAK);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages before WM_NCCREATE and after WM_NCDESTROY find no Preview here, and WM_PAINT then
    // falls to DefWindowProcW.
    auto* preview = reinterpret_cast<Preview*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_PAINT:
            if (preview != nullptr) {
                Paint(window, *preview);
                return 0;
            }
            break;
        case WM_SIZE:
            // The picture is centred on the client width, so each size change erases and repaints
            // the whole client.
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_NCDESTROY:
            delete preview;
            // Cleared so that no later message reaches the freed Preview.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterOnce(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    // A class already registered for this instance is reused, so later previews skip registration.
    if (GetClassInfoExW(instance, kClassName, &windowClass)) return;
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(128));
    RegisterClassExW(&windowClass);
}

}  // namespace

void ShowPreviewWindow(HINSTANCE instance, HWND owner, const std::string& modelPath,
                       const std::string& colourMapFile) {
    RegisterOnce(instance);
    std::unique_ptr<Preview> preview =
        MakePreview(DrawPreview(modelPath, colourMapFile, kPreviewPictureSize));
    RECT rect{0, 0, kPreviewPictureSize, kPreviewPictureSize + kNotesHeight + kMargin};
    const DWORD style = WS_OVERLAPPEDWINDOW;
    // Turns the client size, the picture above the notes band and margin, into the outer window
    // size for this style.
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    const std::wstring title = L"Preview - " + WideFromUtf8(modelPath);
    HWND window = CreateWindowExW(0, kClassName, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  rect.right - rect.left, rect.bottom - rect.top, owner, nullptr,
                                  instance, preview.get());
    // On failure the unique_ptr still owns the Preview and frees it on return.
    if (window == nullptr) return;
    preview.release();  // the window owns it now, until WM_NCDESTROY
    // The window is modeless: the call returns at once, and each call opens another window.
    ShowWindow(window, SW_SHOW);
}

}  // namespace kesh
