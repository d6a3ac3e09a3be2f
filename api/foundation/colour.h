#pragma once

namespace Quenvaro {

// Packed colour words. An RGB word holds red in bits 0-7, green in 8-15 and blue in 16-23; the "3D" forms
// give the order the vertex colours use, blue in bits 0-7 and red in 16-23. An HSV word holds saturation in
// bits 0-7, value in 8-15 and a 9-bit hue in degrees in 16-24, taken modulo 360.
//
// The setters do not mask their arguments: a value wider than its field spills into the bits above it, and
// callers that pack whole words rely on that.

/// The last word made by `HSVtoRGB` or the one-argument `HSVtoRGB3D`.
extern unsigned int rgb;

unsigned int GetHValue(unsigned int word);
/// Bits 16-31 of `word` become the low 16 bits of `hue`.
void SetHValue(unsigned int& word, unsigned int hue);
unsigned int GetVValue(unsigned int word);
void SetVValue(unsigned int& word, unsigned int value);
unsigned int GetSValue(unsigned int word);
void SetSValue(unsigned int& word, unsigned int saturation);

/// Sets the red byte and clears bits 24-31.
void SetRValue(unsigned int& word, unsigned int red);
/// Sets the green byte and clears bits 24-31.
void SetGValue(unsigned int& word, unsigned int green);
/// Bits 16-31 of `word` become the low 16 bits of `blue`.
void SetBValue(unsigned int& word, unsigned int blue);

/// The RGB word of an HSV word; also kept in `rgb`.
unsigned int HSVtoRGB(unsigned int hsv);
/// The same colour with red and blue exchanged (blue in bits 0-7); also kept in `rgb`.
unsigned int HSVtoRGB3D(unsigned int hsv);
/// The three bytes of the colour, blue first and red last (the order the particle colour is built in);
/// returns red and leaves `rgb` alone.
unsigned int HSVtoRGB3D(unsigned int hsv, unsigned int& first, unsigned int& second, unsigned int& third);
/// The HSV word of an RGB word. Black is 0 and a grey carries only its value.
unsigned int RGBtoHSV(unsigned int rgb_word);

}  // namespace Quenvaro
