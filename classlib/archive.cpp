#include "classlib/archive.h"

#include <cstring>

CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_pFile(file), m_nMode(mode), m_buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 4096))
{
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
        if (m_nCur == m_buffer.size()) Flush();
        if (m_nCur == 0 && count >= m_buffer.size()) {
            m_pFile->Write(bytes, count);  // large writes skip the buffer
            return;
        }
        const size_t room = m_buffer.size() - m_nCur;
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
        m_pFile->Write(m_buffer.data(), static_cast<UINT>(pending));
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
    m_nMax = m_pFile ? ReadFromFile(m_buffer.data(), static_cast<UINT>(m_buffer.size())) : 0;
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
            if (count - done >= m_buffer.size()) {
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

char* CArchive::ReadString(char* buffer, UINT maxLength)
{
    UINT length = 0;
    bool readAny = false;
    while (length < maxLength) {
        const int c = ReadByte();
        if (c < 0) break;
        readAny = true;
        if (c == '\n') break;
        if (c == '\r') {
            ReadByte();  // the partner of CR, whatever it is
            break;
        }
        buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return readAny ? buffer : nullptr;
}

void CArchive::WriteString(const char* text) { Write(text, static_cast<UINT>(std::strlen(text))); }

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

CArchive& operator>>(CArchive& archive, CString& text)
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
    CString result;
    if (length > 0) {
        char* buffer = result.GetBuffer(static_cast<int>(length));
        if (archive.Read(buffer, length) != length) {
            result.ReleaseBuffer(0);
            CFileException::Throw(CFileException::endOfFile, ERROR_HANDLE_EOF,
                                  archive.GetFile() ? archive.GetFile()->GetFilePath().c_str() : nullptr);
        }
        result.ReleaseBuffer(static_cast<int>(length));
    }
    text = std::move(result);
    return archive;
}
