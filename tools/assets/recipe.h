// Reading recipe files: plain text, one statement per line, '#' starts a comment, words are
// separated by blanks and a word in double quotes may hold blanks. Every error names the file and
// the line. Numbers are read without regard to the locale.
#pragma once

#include <string>
#include <vector>

struct RecipeLine {
  int number = 0;                  // 1-based line number in the file
  std::vector<std::string> words;
};

struct RecipeFile {
  std::string name;                // as given, for messages
  std::vector<RecipeLine> lines;   // non-empty lines only
};

// Reads and splits a whole file. Refuses files above 1 MiB, NUL bytes and unterminated quotes.
bool readRecipe(const std::string& path, RecipeFile& out, std::string& error);

// "file:line: message".
std::string recipeError(const RecipeFile& f, const RecipeLine& line, const std::string& message);

// Strict conversions: the whole word must be a finite number in range.
bool parseDouble(const std::string& word, double& out);
bool parseInt(const std::string& word, long min, long max, long& out);
