/*
 * Declares the COM method tables, interface ids and status codes through which raw pixels become
 * recognised text. Bytes are wrapped as an IBuffer, copied into an ISoftwareBitmap and given to an
 * IOcrEngine made for one ILanguage; the operation that comes back yields an IOcrResult, whose
 * lines are read by index. Results arrive through pointer parameters, with the HRESULT as the
 * return value. An operation has to reach ASYNC_COMPLETED, as seen through IAsyncInfo, before its
 * results are fetched.
 */
#pragma once

// The few Windows Runtime interfaces the OCR engine needs, declared from the Windows SDK's
// published definitions (windows.media.ocr.h, windows.graphics.imaging.h,
// windows.globalization.h, windows.security.cryptography.h, windows.foundation.collections.h),
// which MinGW-w64 does not ship. Every interface lists its methods in the SDK's order up to
// the last one used here; interfaces that are only handed on are left empty. Enumerations
// cross the interface as 32-bit integers.

#include <windows.h>

#include <inspectable.h>
#include <winstring.h>

namespace tw::platform::winrt {

// Windows.Graphics.Imaging.BitmapPixelFormat.Bgra8
constexpr INT32 BITMAP_PIXEL_FORMAT_BGRA8 = 87;

// Windows.Foundation.AsyncStatus
constexpr INT32 ASYNC_STARTED = 0;
// Only in this state does GetResults have a result to hand over; while the status is still
// ASYNC_STARTED the call fails.
constexpr INT32 ASYNC_COMPLETED = 1;
constexpr INT32 ASYNC_CANCELED = 2;

// Windows.Globalization.Language
struct ILanguage : IInspectable {};

// Interfaces that have to be asked for by id carry a GUID constant; the others, such as ILanguage,
// arrive already typed through an out parameter.
struct ILanguageFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateLanguage(HSTRING language_tag, ILanguage** result) = 0;
};
// The id is compared as 16 raw bytes at run time, so a wrong digit still compiles and shows up
// only as a failed interface request.
constexpr GUID IID_ILanguageFactory = {
    0x9b0252ac, 0x0c27, 0x44f8, {0xb7, 0x92, 0x97, 0x93, 0xfb, 0x66, 0xc6, 0x3e}};

// Windows.Storage.Streams.IBuffer
struct IBuffer : IInspectable {};

// Windows.Security.Cryptography.CryptographicBuffer (statics)
struct ICryptographicBufferStatics : IInspectable {
    // Holds a slot. IUnknown and IInspectable fill slots 0 to 5, so this is slot 6 and
    // CreateFromByteArray lands in slot 9; removing or reordering a method would make the call run
    // a different function.
    virtual HRESULT STDMETHODCALLTYPE Compare(IBuffer* object1, IBuffer* object2,
                                              boolean* is_equal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GenerateRandom(UINT32 length, IBuffer** buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GenerateRandomNumber(UINT32* value) = 0;
    // The size counts bytes, not pixels: a 200 x 50 image at 4 bytes a pixel needs 40000.
    virtual HRESULT STDMETHODCALLTYPE CreateFromByteArray(UINT32 value_size, BYTE* value,
                                                          IBuffer** buffer) = 0;
};
constexpr GUID IID_ICryptographicBufferStatics = {
    0x320b7e22, 0x3cb0, 0x4cdf, {0x86, 0x63, 0x1d, 0x28, 0x91, 0x00, 0x65, 0xeb}};

// Windows.Graphics.Imaging.SoftwareBitmap
struct ISoftwareBitmap : IInspectable {};

struct ISoftwareBitmapStatics : IInspectable {
    // The three methods from here on fill slots 6 to 8, which puts CreateCopyFromBuffer in slot 9.
    virtual HRESULT STDMETHODCALLTYPE Copy(ISoftwareBitmap* source, ISoftwareBitmap** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Convert(ISoftwareBitmap* source, INT32 format,
                                              ISoftwareBitmap** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertWithAlpha(ISoftwareBitmap* source, INT32 format,
                                                       INT32 alpha, ISoftwareBitmap** value) = 0;
    // Width and height are in pixels, and the buffer has to hold enough bytes for both in the
    // given format.
    virtual HRESULT STDMETHODCALLTYPE CreateCopyFromBuffer(IBuffer* source, INT32 format,
                                                           INT32 width, INT32 height,
                                                           ISoftwareBitmap** value) = 0;
};
constexpr GUID IID_ISoftwareBitmapStatics = {
    0xdf0385db, 0x672f, 0x4a9d, {0x80, 0x6e, 0xc2, 0x44, 0x2f, 0x34, 0x3e, 0x86}};

// Windows.Media.Ocr.OcrLine
struct IOcrLine : IInspectable {
    // The collection type is left as IInspectable because the parameter's pointer type does not
    // alter the slot; get_Text stays in slot 7.
    virtual HRESULT STDMETHODCALLTYPE get_Words(IInspectable** value) = 0;
    // The caller owns the returned HSTRING and frees it with WindowsDeleteString.
    virtual HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) = 0;
};

// Windows.Foundation.Collections.IVectorView<Windows.Media.Ocr.OcrLine>
struct IOcrLineVectorView : IInspectable {
    // Indexes run from 0 to get_Size minus 1, and each line handed out is a reference the caller
    // has to release.
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IOcrLine** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* value) = 0;
};

// Windows.Media.Ocr.OcrResult
struct IOcrResult : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Lines(IOcrLineVectorView** value) = 0;
};

// Windows.Foundation.IAsyncOperation<Windows.Media.Ocr.OcrResult>
struct IOcrResultOperation : IInspectable {
    // The handler is an IUnknown because Windows Runtime delegates do not derive from
    // IInspectable.
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(IOcrResult** result) = 0;
};

// Windows.Foundation.IAsyncInfo, which every asynchronous operation also implements.
struct IAsyncInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
    // Reached by QueryInterface on the operation, since IOcrResultOperation does not inherit these
    // methods.
    virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* error_code) = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};
constexpr GUID IID_IAsyncInfo = {
    0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Windows.Media.Ocr.OcrEngine
struct IOcrEngine : IInspectable {
    // Returns while recognition is still running, so success here says only that the operation
    // started.
    virtual HRESULT STDMETHODCALLTYPE RecognizeAsync(ISoftwareBitmap* bitmap,
                                                     IOcrResultOperation** result) = 0;
};

struct IOcrEngineStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_MaxImageDimension(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AvailableRecognizerLanguages(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsLanguageSupported(ILanguage* language, boolean* result) = 0;
    // A language without a recognizer gives a null engine rather than a failed HRESULT, so the
    // pointer needs a test of its own.
    virtual HRESULT STDMETHODCALLTYPE TryCreateFromLanguage(ILanguage* language,
                                                            IOcrEngine** result) = 0;
};
constexpr GUID IID_IOcrEngineStatics = {
    0x5bffa85a, 0x3384, 0x3540, {0x99, 0x40, 0x69, 0x91, 0x20, 0xd4, 0x28, 0xa8}};

} // namespace tw::platform::winrt
