#include "classlib/archive.h"

#include <cstring>
#include <string>

#include "classlib/checked_size.h"

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_pFile(file), m_nMode(mode), m_buffer(static_cast<uint8_t*>(buffer)),
      m_nBufferSize(static_cast<size_t>(bufferSize > 0 ? bufferSize : 4096))
{
    if (!m_buffer) {
        m_ownBuffer.resize(m_nBufferSize);
        m_buffer = m_ownBuffer.data();
    }
}

CArchive::~CArchive()
{
    try {
        Close();
    } catch (const CFileException&) {
        // A destructor cannot report; callers who care call Close.
    }
}

void CArchive::Write(const void* data, UINT count)
{
    if (!IsStoring()) CFileException::Throw(CFileException::generic, -1, m_pFile ? m_pFile->GetFilePath().c_str() : nullptr);
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        if (m_nCur == m_nBufferSize) Flush();
        if (m_nCur == 0 && count >= m_nBufferSize) {
            m_pFile->Write(bytes, count);  // large writes skip the buffer
            return;
        }
        const size_t room = m_nBufferSize - m_nCur;
        const size_t part = count < room ? count : room;
        std::memcpy(&m_buffer[m_nCur], bytes, part);
        m_nCur += part;
        bytes += part;
        count -= static_cast<UINT>(part);
    }
}

void CArchive::Flush()
{
    if (IsStoring() && m_nCur > 0 && m_pFile) {
        const size_t pending = m_nCur;
        m_nCur = 0;
        m_pFile->Write(m_buffer, static_cast<UINT>(pending));
    }
}

DWORD CArchive::GetBytesLeft()
{
    if (!IsLoading() || !m_pFile) return 0;
    if (!m_bFileLeftKnown) {
        const DWORD length = m_pFile->GetLength();
        const DWORD position = static_cast<DWORD>(m_pFile->Seek(0, CFile::current));
        m_nFileLeft = length > position ? length - position : 0;
        m_bFileLeftKnown = true;
    }
    return m_nFileLeft + static_cast<DWORD>(m_nMax - m_nCur);
}

UINT CArchive::ReadFromFile(void* data, UINT count)
{
    const UINT got = m_pFile->Read(data, count);
    m_nFileLeft = got < m_nFileLeft ? m_nFileLeft - got : 0;
    return got;
}

void CArchive::Close()
{
    if (!m_pFile) return;
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() noexcept
{
    m_nCur = m_nMax = 0;
    m_pFile = nullptr;
}

bool CArchive::FillBuffer()
{
    m_nCur = 0;
    m_nMax = m_pFile ? ReadFromFile(m_buffer, static_cast<UINT>(m_nBufferSize)) : 0;
    return m_nMax > 0;
}

UINT CArchive::Read(void* data, UINT count)
{
    if (!IsLoading()) CFileException::Throw(CFileException::generic, -1, m_pFile ? m_pFile->GetFilePath().c_str() : nullptr);
    auto* bytes = static_cast<uint8_t*>(data);
    UINT done = 0;
    while (done < count) {
        if (m_nCur == m_nMax) {
            // Large reads go straight to the file once the buffer is drained.
            if (count - done >= m_nBufferSize) {
                const UINT got = ReadFromFile(bytes + done, count - done);
                done += got;
                if (got == 0) break;
                continue;
            }
            if (!FillBuffer()) break;
        }
        const size_t available = m_nMax - m_nCur;
        const size_t part = (count - done) < available ? (count - done) : available;
        std::memcpy(bytes + done, &m_buffer[m_nCur], part);
        m_nCur += part;
        done += static_cast<UINT>(part);
    }
    return done;
}

void CArchive::ReadExactly(void* data, UINT count)
{
    if (Read(data, count) != count)
        CFileException::Throw(CFileException::endOfFile, ERROR_HANDLE_EOF, m_pFile ? m_pFile->GetFilePath().c_str() : nullptr);
}

size_t CArchive::FillAtLeast(size_t wanted)
{
    const size_t waiting = m_nMax - m_nCur;
    if (m_bLinesAtEnd) return waiting;
    if (m_nCur > 0 && waiting > 0) std::memmove(m_buffer, m_buffer + m_nCur, waiting);
    m_nCur = 0;
    m_nMax = waiting;
    while (m_nMax < wanted && !m_bLinesAtEnd && m_pFile) {
        const UINT got = ReadFromFile(m_buffer + m_nMax, static_cast<UINT>(m_nBufferSize - m_nMax));
        if (got == 0) m_bLinesAtEnd = true;
        m_nMax += got;
    }
    return m_nMax;
}

namespace {

// Both line-end bytes lie below 14: a word whose bytes are all 14 or more
// is skipped whole.
const uint8_t* FindLineEnd(const uint8_t* p, const uint8_t* end)
{
    for (;;) {
        while (end - p >= 4) {
            uint32_t word;
            std::memcpy(&word, p, sizeof word);
            if (((word - 0x0E0E0E0Eu) & ~word & 0x80808080u) != 0) break;  // a byte below 14
            p += 4;
        }
        const uint8_t* const stop = end - p >= 4 ? p + 4 : end;
        for (; p < stop; ++p) {
            if (*p == '\r' || *p == '\n') return p;
        }
        if (p == end) return end;
    }
}

}  // namespace

// Whether the piece's last byte begins a double-byte character (a lead
// byte whose next byte is no NUL), walking it from its first character.
bool CArchive::EndsWithLeadByte(const uint8_t* piece, size_t length)
{
    const auto isLead = [this](uint8_t byte) {
        signed char& known = m_leadBytes[byte];
        if (known == 0) known = IsDBCSLeadByte(byte) ? 1 : -1;
        return known > 0;
    };
    size_t i = 0;
    while (i + 1 < length) i += (isLead(piece[i]) && piece[i + 1] != 0) ? 2 : 1;
    return i + 1 == length && isLead(piece[i]);
}

bool CArchive::ReadString(CString& line, UINT maxLength)
{
    if (!IsLoading()) CFileException::Throw(CFileException::generic, -1, m_pFile ? m_pFile->GetFilePath().c_str() : nullptr);
    size_t limit = maxLength < 2 ? 2 : maxLength;
    // The piece, its line end and one byte more lie in the buffer at once.
    if (CheckedAdd(limit, 2) > m_nBufferSize) {
        if (m_ownBuffer.empty() && m_nBufferSize >= 4) {
            limit = m_nBufferSize - 2;
        } else {
            // A caller's block too small for two bytes and a line end
            // would give empty pieces for ever: a buffer of the archive's
            // own takes its place, with the bytes waiting in it.
            if (m_ownBuffer.empty()) m_ownBuffer.assign(m_buffer, m_buffer + m_nMax);
            const size_t offset = m_nCur;
            m_ownBuffer.resize(limit + 2);
            m_buffer = m_ownBuffer.data();
            m_nBufferSize = m_ownBuffer.size();
            m_nCur = offset;
        }
    }
    size_t available = m_nMax - m_nCur;
    if (available < limit + 2) available = FillAtLeast(limit + 2);
    if (available == 0) {
        line.Empty();
        return false;
    }
    const uint8_t* start = m_buffer + m_nCur;
    const size_t window = available < limit ? available : limit;
    const size_t length = static_cast<size_t>(FindLineEnd(start, start + window) - start);
    size_t taken = length;   // bytes of the piece
    size_t consumed = length;  // and what goes with it
    const auto takeLineEnd = [&](size_t at) {
        if (at >= available) return false;
        if (start[at] == '\n') {
            consumed = at + 1;
        } else if (start[at] == '\r') {
            consumed = at + 1 + ((at + 1 < available && start[at + 1] == '\n') ? 1 : 0);
        } else {
            return false;
        }
        return true;
    };
    if (length < window) {
        takeLineEnd(length);
    } else if (length == limit && !takeLineEnd(limit) && limit < available && start[limit] != 0 &&
               EndsWithLeadByte(start, limit)) {
        // The double-byte character goes whole into the next piece.
        taken = consumed = limit - 1;
    }
    line = CString(reinterpret_cast<const char*>(start), static_cast<int>(taken));
    m_nCur += consumed;
    return true;
}

namespace {

// Where a walk over text's characters stops at or past length: a lead byte
// takes the byte after it along unless that byte is a NUL (or missing).
size_t WalkCharacters(std::string_view text, size_t length)
{
    size_t i = 0;
    while (i + 1 < length) i += IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
    return i;
}

}  // namespace

bool IsCutPiece(std::string_view piece, std::string_view next, UINT maxLength)
{
    const size_t limit = maxLength < 2 ? 2 : maxLength;
    // The usual line settles it by its length.
    if (next.empty() || piece.size() + 1 < limit || piece.size() > limit) return false;
    // ReadString's window: the piece and the bytes after it.
    const std::string window = std::string(piece) + std::string(next.substr(0, 2));
    const size_t last = WalkCharacters(window, limit);
    const bool endsWithLead = last + 1 == limit && IsDBCSLeadByte(static_cast<BYTE>(window[last]));
    if (piece.size() == limit) return !endsWithLead || next[0] == '\0';
    // One short: the lead byte at the cut went on into next, with a byte
    // after it that is no NUL.
    return endsWithLead && next.size() >= 2 && next[1] != '\0';
}


void CArchive::WriteCount(DWORD count)
{
    if (count < 0xFFFF) {
        *this << static_cast<uint16_t>(count);
    } else {
        *this << static_cast<uint16_t>(0xFFFF);
        *this << static_cast<uint32_t>(count);
    }
}

DWORD CArchive::ReadCount()
{
    uint16_t shortCount = 0;
    *this >> shortCount;
    if (shortCount != 0xFFFF) return shortCount;
    uint32_t count = 0;
    *this >> count;
    return count;
}

CArchive& operator<<(CArchive& archive, const CString& text)
{
    const uint32_t length = static_cast<uint32_t>(text.GetLength());
    if (length < 255) {
        archive << static_cast<uint8_t>(length);
    } else if (length < 0xFFFE) {
        archive << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(length);
    } else {
        archive << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF) << length;
    }
    archive.Write(text.c_str(), length);
    return archive;
}

namespace {

uint32_t LoadTextLength(CArchive& archive)
{
    uint8_t shortLength = 0;
    archive >> shortLength;
    uint32_t length = shortLength;
    if (shortLength == 0xFF) {
        uint16_t midLength = 0;
        archive >> midLength;
        if (midLength == 0xFFFE) {
            // The wide-text marker: this module writes 8-bit text only.
            CFileException::Throw(CFileException::invalidFile, -1, archive.GetFile() ? archive.GetFile()->GetFilePath().c_str() : nullptr);
        }
        length = midLength;
        if (midLength == 0xFFFF) archive >> length;
    }
    // A length the file cannot hold is damage, found before any allocation.
    if (length > 0x7FFFFFFEu || length > archive.GetBytesLeft()) CFileException::Throw(CFileException::invalidFile);
    return length;
}

// Equality a word at a time, inline: most texts compared here are short
// lines, where a call to the C runtime's memcmp costs more than the bytes.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t count)
{
    for (; count >= 4; a += 4, b += 4, count -= 4) {
        uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        if (x != y) return false;
    }
    for (; count > 0; ++a, ++b, --count)
        if (*a != *b) return false;
    return true;
}

}  // namespace

void LoadText(CArchive& archive, CString& text, const CString* same)
{
    const uint32_t length = LoadTextLength(archive);
    if (const uint8_t* waiting = archive.TakeBuffered(length)) {
        // The whole text is in the buffer: compared or copied in place.
        const bool equal = same && static_cast<uint32_t>(same->GetLength()) == length &&
                           SameBytes(waiting, reinterpret_cast<const uint8_t*>(same->c_str()), length);
        if (equal)
            text = *same;
        else
            text = CString(reinterpret_cast<const char*>(waiting), static_cast<int>(length));
        return;
    }
    CString result;
    char* buffer = result.GetBuffer(static_cast<int>(length));
    if (archive.Read(buffer, length) != length) {
        result.ReleaseBuffer(0);
        CFileException::Throw(CFileException::endOfFile, ERROR_HANDLE_EOF,
                              archive.GetFile() ? archive.GetFile()->GetFilePath().c_str() : nullptr);
    }
    result.ReleaseBuffer(static_cast<int>(length));
    text = std::move(result);
}

CArchive& operator>>(CArchive& archive, CString& text)
{
    LoadText(archive, text, nullptr);
    return archive;
}
