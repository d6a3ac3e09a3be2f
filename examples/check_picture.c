/* Checks a picture the example host drew of the demo effect: a fire fountain on a dark background.
 *
 *   kyrel_demo_check PICTURE.png
 *
 * The picture must show the background at its corners, particles over a fair share of it, red, orange or yellow
 * where they are not nearly white, some nearly white, and the fire centred across the picture and rising above the
 * emitter, which the host places 72 pixels below the middle of a 640 x 480 picture. Every finding is printed; the exit
 * status is 1 when one is wrong. */
#include <stdio.h>
#include <stdlib.h>

#include <stb_image.h>

static const int kBackground[3] = {10, 13, 23};
static const int kEmitterRow = 312;

static int Difference(const unsigned char* pixel, const int* colour) {
    return abs(pixel[0] - colour[0]) + abs(pixel[1] - colour[1]) + abs(pixel[2] - colour[2]);
}

static int failures = 0;

static void Expect(int holds, const char* finding) {
    printf("%s %s\n", holds ? "ok:  " : "FAIL:", finding);
    failures += !holds;
}

int main(int argc, char** argv) {
    int width;
    int height;
    int channels;
    unsigned char* picture;
    long lit = 0;
    long warm = 0;
    long white = 0;
    double sum_x = 0.0;
    double sum_y = 0.0;
    int corners_clear = 1;
    int x;
    int y;
    char line[160];

    if (argc != 2) {
        fprintf(stderr, "usage: kyrel_demo_check PICTURE\n");
        return 2;
    }
    picture = stbi_load(argv[1], &width, &height, &channels, 3);
    if (picture == NULL) {
        fprintf(stderr, "kyrel_demo_check: cannot read %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    Expect(width == 640 && height == 480, "the picture is 640 x 480");
    if (width != 640 || height != 480) {
        return 1;
    }
    for (y = 0; y < height; ++y) {
        for (x = 0; x < width; ++x) {
            const unsigned char* pixel = picture + 3 * ((size_t)y * (size_t)width + (size_t)x);
            const int corner = (x < 16 || x >= width - 16) && (y < 16 || y >= height - 16);
            if (Difference(pixel, kBackground) <= 24) {
                continue;
            }
            if (corner) {
                corners_clear = 0;
            }
            ++lit;
            sum_x += x;
            sum_y += y;
            if (pixel[0] > 230 && pixel[1] > 200 && pixel[2] > 150) {
                ++white;
            } else {
                /* Warm: red has risen above the background more than green, and twice as much as blue. */
                const int red = pixel[0] - kBackground[0];
                warm += red >= pixel[1] - kBackground[1] && red >= 2 * (pixel[2] - kBackground[2]);
            }
        }
    }
    stbi_image_free(picture);

    Expect(corners_clear, "the corners show the background");
    snprintf(line, sizeof line, "particles cover %.1f%% of the picture (2%% to 60%%)", 100.0 * lit / (width * height));
    Expect(lit >= width * height / 50 && lit <= width * height * 6 / 10, line);
    snprintf(line, sizeof line, "%.0f%% of the coloured ones are red, orange or yellow (at least 80%%)",
             lit > white ? 100.0 * warm / (lit - white) : 0.0);
    Expect(lit > white && warm * 10 >= (lit - white) * 8, line);
    snprintf(line, sizeof line, "%ld nearly white pixels (at least 20)", white);
    Expect(white >= 20, line);
    if (lit > 0) {
        snprintf(line, sizeof line, "the fire's centre lies at (%.0f, %.0f): in the middle across, above row %d",
                 sum_x / lit, sum_y / lit, kEmitterRow);
        Expect(sum_x / lit > width * 0.4 && sum_x / lit < width * 0.6 && sum_y / lit < kEmitterRow, line);
    }
    return failures == 0 ? 0 : 1;
}
