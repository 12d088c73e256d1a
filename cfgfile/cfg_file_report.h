// The report text of a capture: one block per record, laid out for a width.
#pragma once

#include <vector>

#include "cfgfile/cfg_file_list.h"
#include "classlib/string_array.h"

// Appends the blocks of every record (a notice for an empty list); the
// array is not emptied first.
void RenderCfgFileList(const CCfgFileList& list, CStringArray& lines, int width);
// Appends the block of one record.
void RenderCfgFileData(const CCfgFileData& record, CStringArray& lines, int width);
// The same block handed to take in slices of about sliceLines lines, in
// order (the array is emptied after each), so that a caller can print a
// record of millions of lines holding one slice at a time.
using ReportSliceFunction = void (*)(CStringArray& lines, void* context);
void RenderCfgFileDataInSlices(const CCfgFileData& record, int width, int sliceLines, ReportSliceFunction take,
                               void* context);

// The reason an error record shows: its last line, or for a record that
// keeps none (a stored one) the line saying it could not be captured.
CString ErrorRecordReason(const CCfgFileData& record);

// Appends text as lines of the label, a colon, a blank and a piece of the
// text wrapped to width (escape 1 also turns a backslash-n into a break
// and a doubled backslash into one).
void AppendLabeledText(CStringArray& lines, const CString& text, const CString& label, int width, int escape);

// Empties pieces and cuts text into pieces (the first of width - 1 bytes,
// every later one of width - 2); returns their number.
int SplitTextByWidth(CStringArray& pieces, const CString& text, int width);

// The text a Unicode record shows: UTF-16 little-endian converted to the
// ANSI code page, a notice for big-endian UTF-16 and for UTF-8, else the
// bytes themselves up to the first NUL.
CString DecodeUnicodeBody(const uint8_t* bytes, int32_t count);

// The lines of a decoded body: each ends at CR-LF, at a lone LF or at a
// lone CR (the line end dropped); text after the last line end is a last
// line when it is not empty.
std::vector<CString> SplitBodyLines(const CString& body);
