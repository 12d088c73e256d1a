// Texts laid out for the product's reports.
#pragma once

int CenterText(const char* text, char* buffer, int ignored, int size);
int EscapeXmlText(const char* text, char* buffer, int size);
