-- Comma-list functions answered by the engine.
SET LIST ON;

-- LIST_ITEM: blanks around items dropped; out of range, empty item and NULL
-- arguments give NULL; a quoted item comes back without its quotes.
SELECT LIST_ITEM('a, b ,c', 0) AS item_0, LIST_ITEM('a, b ,c', 1) AS item_1,
       LIST_ITEM('a, b ,c', 2) AS item_2, LIST_ITEM('a, b ,c', 3) AS item_3_null,
       LIST_ITEM('a, b ,c', -1) AS item_m1_null, LIST_ITEM('a,,c', 1) AS empty_item_null,
       LIST_ITEM('', 0) AS empty_list_null, LIST_ITEM(NULL, 0) AS null_list_null,
       LIST_ITEM('a,b', NULL) AS null_index_null
FROM RDB$DATABASE;

SELECT LIST_ITEM('"1, 2",3', 0) AS quoted_keeps_comma, LIST_ITEM('"1, 2",3', 1) AS after_quoted,
       LIST_ITEM('"x""y"', 0) AS doubled_quote, LIST_ITEM('"abc', 0) AS unterminated,
       LIST_ITEM('a"b"c,d', 0) AS quote_inside, LIST_ITEM('"a"b', 1) AS after_closing_quote,
       LIST_ITEM('1 3', 1) AS blank_separates, LIST_ITEM('1' || ASCII_CHAR(9) || '2', 1) AS tab_separates,
       LIST_ITEM(',1', 1) AS after_leading_comma, LIST_ITEM(' , , ', 2) AS third_of_blank_gaps
FROM RDB$DATABASE;

-- IN_LIST: exact bytes and case, needle first; a NULL argument gives 0.
SELECT IN_LIST('5', '1, 3, 5') AS five, IN_LIST(' 5', '1, 3, 5') AS blank_five,
       IN_LIST('A', 'a,b') AS upper_a, IN_LIST('', 'a,,b') AS empty_in_gap,
       IN_LIST('', 'a,') AS empty_at_end, IN_LIST('', 'a,b') AS empty_absent,
       IN_LIST('', '') AS empty_in_empty, IN_LIST('1, 2', '"1, 2",3') AS quoted,
       IN_LIST(NULL, 'a,,b') AS null_needle, IN_LIST('a', NULL) AS null_list
FROM RDB$DATABASE;

-- A CHAR literal keeps its trailing blank: the needle '5 ' is not the item 5,
-- while in a list the blank is dropped.
SELECT IN_LIST('5 ', '1,5') AS needle_trailing_blank, IN_LIST('5', '1,5 ') AS list_trailing_blank,
       IN_NUMBER_LIST('5 ', 5) AS one_number_trailing_blank, IN_NUMBER_LIST('5 ', 0) AS reads_as_zero
FROM RDB$DATABASE;

-- IN_NUMBER_LIST: one number read whole, with base prefixes.
SELECT IN_NUMBER_LIST('5', 5) AS five, IN_NUMBER_LIST(' 5', 5) AS leading_blank,
       IN_NUMBER_LIST('$1F', 31) AS dollar_hex, IN_NUMBER_LIST('0x1F', 31) AS zero_x_hex,
       IN_NUMBER_LIST('%101', 5) AS percent_binary, IN_NUMBER_LIST('&17', 15) AS octal,
       IN_NUMBER_LIST('$FFFFFFFF', -1) AS hex_minus_one, IN_NUMBER_LIST('+0012', 12) AS plus_zeros,
       IN_NUMBER_LIST('2147483647', 2147483647) AS int_max,
       IN_NUMBER_LIST('2147483648', 0) AS too_big_reads_0,
       IN_NUMBER_LIST('12a', 0) AS not_a_number_reads_0,
       IN_NUMBER_LIST('', 0) AS empty_reads_0, IN_NUMBER_LIST(NULL, 0) AS null_list_reads_0,
       IN_NUMBER_LIST('0', NULL) AS null_key
FROM RDB$DATABASE;

-- Lists and ranges.
SELECT IN_NUMBER_LIST('1,3,5', 3) AS k3, IN_NUMBER_LIST('1,3,5', 4) AS k4
FROM RDB$DATABASE;

SELECT IN_NUMBER_LIST('1,5-7,10', 1) AS range_list_k1, IN_NUMBER_LIST('1,5-7,10', 2) AS range_list_k2, IN_NUMBER_LIST('1,5-7,10', 4) AS range_list_k4,
       IN_NUMBER_LIST('1,5-7,10', 5) AS range_list_k5, IN_NUMBER_LIST('1,5-7,10', 6) AS range_list_k6, IN_NUMBER_LIST('1,5-7,10', 7) AS range_list_k7,
       IN_NUMBER_LIST('1,5-7,10', 8) AS range_list_k8, IN_NUMBER_LIST('1,5-7,10', 10) AS range_list_k10, IN_NUMBER_LIST('1,5-7,10', 11) AS range_list_k11
FROM RDB$DATABASE;

SELECT IN_NUMBER_LIST('10-20,300-400', 15) AS k15, IN_NUMBER_LIST('10-20,300-400', 350) AS k350,
       IN_NUMBER_LIST('5-7', 6) AS range_alone, IN_NUMBER_LIST('7-3', 5) AS reversed_range,
       IN_NUMBER_LIST('5-', 5) AS open_range, IN_NUMBER_LIST('-5', 3) AS dash_five_is_0_to_5,
       IN_NUMBER_LIST('-5', -5) AS no_negative, IN_NUMBER_LIST('1-2-3', 2) AS two_dashes,
       IN_NUMBER_LIST('1,,3', 0) AS empty_item_is_0
FROM RDB$DATABASE;

-- Long lists, which take the block-wise paths: LIST_ITEM counts the items
-- before the one asked for 32 bytes at a time (here across quoted items that
-- hold commas), IN_LIST searches a list without quotes byte by byte (and
-- walks one with a quote), IN_NUMBER_LIST reads numbers and ranges where
-- they stand and hands anything else to the full rule.
-- The list: 103 times the 31 bytes `cash, card , "bank, transfer", `, then
-- `, last`: items 0..308, an empty item 309 and `last` as item 310.
SELECT LIST_ITEM(l, 0) AS long_item_0, LIST_ITEM(l, 151) AS long_item_151,
       LIST_ITEM(l, 308) AS long_item_308, LIST_ITEM(l, 309) AS long_item_309_empty,
       LIST_ITEM(l, 310) AS long_item_310, LIST_ITEM(l, 311) AS long_item_311_null
FROM (SELECT LPAD('', 3193, 'cash, card , "bank, transfer", ') || ', last' AS l FROM RDB$DATABASE);

SELECT IN_LIST('cheque', c) AS long_absent, IN_LIST('cheque', c || 'cheque') AS long_last,
       IN_LIST('chequ', c || 'cheque') AS long_prefix_only, IN_LIST('card', c) AS long_card,
       IN_LIST('ard', c) AS long_inner_part, IN_LIST('cheque', c || '"cheque"') AS long_quoted_last,
       IN_LIST('', c) AS long_empty_last_item
FROM (SELECT LPAD('', 3600, 'cash, card, ') AS c FROM RDB$DATABASE);

SELECT IN_NUMBER_LIST(n, 8) AS long_k8, IN_NUMBER_LIST(n, 6) AS long_k6,
       IN_NUMBER_LIST(n, 0) AS long_trailing_comma_is_0,
       IN_NUMBER_LIST(n || '12-20', 15) AS long_last_range,
       IN_NUMBER_LIST(n || '12-20', 0) AS long_no_empty_item,
       IN_NUMBER_LIST(n || '0x1F', 31) AS long_hex_last
FROM (SELECT LPAD('', 3600, '1,5-7,10,') AS n FROM RDB$DATABASE);
