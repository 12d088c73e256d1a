// Buffered byte stream over a CFile, storing or loading. Integers are
// little-endian; texts and counts have the library's compact forms.
// Failures throw CFileException.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "classlib/cstring.h"
#include "classlib/file.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // buffer, when given, is the caller's block of bufferSize bytes, used in
    // place of one of the archive's own (one block for many files).
    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();  // flushes a storing archive that was not closed, quietly

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_nMode == store; }
    bool IsLoading() const { return m_nMode == load; }
    CFile* GetFile() const { return m_pFile; }

    void Write(const void* data, UINT count);
    // Reads up to count bytes; fewer only at the end of the file.
    UINT Read(void* data, UINT count);
    void Flush();
    // Bytes of a loading archive's file not yet taken, the buffered ones
    // included: the bound of any count or length read from it. The file is
    // asked once; the archive counts what it reads after that.
    DWORD GetBytesLeft();
    void Close();
    void Abort() noexcept;  // drops unwritten bytes

    // The next count bytes of a loading archive where they all wait in the
    // buffer (then taken; valid until the next read), else null.
    const uint8_t* TakeBuffered(size_t count)
    {
        if (m_nMode != load || m_nMax - m_nCur < count) return nullptr;
        const uint8_t* bytes = m_buffer + m_nCur;
        m_nCur += count;
        return bytes;
    }

    // The next byte, or -1 at the end of the file.
    int ReadByte()
    {
        if (m_nCur == m_nMax && !FillBuffer()) return -1;
        return m_buffer[m_nCur++];
    }
    // The next byte without taking it, or -1 at the end of the file.
    int PeekByte()
    {
        if (m_nCur == m_nMax && !FillBuffer()) return -1;
        return m_buffer[m_nCur];
    }

    // One line without its end into line. A line ends at LF, CR-LF or a lone
    // CR (the byte after it starts the next line); NUL bytes are kept. A
    // longer line comes in pieces of at most maxLength bytes (2 at least),
    // cut before a double-byte character that would straddle the cut; a
    // piece that ends right at a line end takes that line end along. False
    // at the end of the file when nothing was read.
    bool ReadString(CString& line, UINT maxLength);

    void WriteCount(DWORD count);
    DWORD ReadCount();

    CArchive& operator<<(uint8_t value) { return WriteValue(value); }
    CArchive& operator<<(uint16_t value) { return WriteValue(value); }
    CArchive& operator<<(int32_t value) { return WriteValue(value); }
    CArchive& operator<<(uint32_t value) { return WriteValue(value); }
    CArchive& operator<<(LONG value) { return WriteValue(static_cast<int32_t>(value)); }
    CArchive& operator<<(DWORD value) { return WriteValue(static_cast<uint32_t>(value)); }
    CArchive& operator>>(uint8_t& value) { return ReadValue(value); }
    CArchive& operator>>(uint16_t& value) { return ReadValue(value); }
    CArchive& operator>>(int32_t& value) { return ReadValue(value); }
    CArchive& operator>>(uint32_t& value) { return ReadValue(value); }

private:
    template <typename T>
    CArchive& WriteValue(T value)
    {
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
        Write(bytes, sizeof bytes);
        return *this;
    }
    template <typename T>
    CArchive& ReadValue(T& value)
    {
        uint8_t bytes[sizeof(T)];
        const uint8_t* from = TakeBuffered(sizeof bytes);  // in place, the usual case
        if (!from) {
            ReadExactly(bytes, sizeof bytes);
            from = bytes;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(from[i]) << (8 * i);
        value = static_cast<T>(v);
        return *this;
    }

    void ReadExactly(void* data, UINT count);  // end of file is an error
    bool FillBuffer();
    UINT ReadFromFile(void* data, UINT count);
    // Keeps the bytes not yet read and reads more behind them until at
    // least wanted bytes wait or the file ends; the bytes waiting.
    size_t FillAtLeast(size_t wanted);
    bool EndsWithLeadByte(const uint8_t* piece, size_t length);

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<uint8_t> m_ownBuffer;
    uint8_t* m_buffer;
    size_t m_nBufferSize;
    size_t m_nCur = 0;  // next byte to read, or bytes waiting to be written
    size_t m_nMax = 0;  // bytes in the buffer when loading
    bool m_bFileLeftKnown = false;
    DWORD m_nFileLeft = 0;  // bytes of the file after those read from it
    bool m_bLinesAtEnd = false;  // the line reader met the end of the file
    signed char m_leadBytes[256] = {};  // 1 lead byte, -1 not, 0 not looked up yet
};

// Whether piece, a text ReadString(maxLength) gave with next after it, was
// cut from a line that goes on in next: a piece of the full cut length
// (one byte less where the cut fell before a double-byte character, whose
// lead byte then starts next). A line of exactly that length, ended, reads
// the same from the pieces alone; it is taken as cut.
bool IsCutPiece(std::string_view piece, std::string_view next, UINT maxLength);


// The text form: length below 255 as one byte, below 65534 as 0xFF and a
// 16-bit length, else 0xFF, 0xFFFF and a 32-bit length; then the bytes.
CArchive& operator<<(CArchive& archive, const CString& text);
CArchive& operator>>(CArchive& archive, CString& text);
// The same, where a text equal to *same (when given) becomes a copy of it,
// sharing its block: two captures of one machine hold most lines once.
void LoadText(CArchive& archive, CString& text, const CString* same);
