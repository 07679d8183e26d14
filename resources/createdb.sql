--! 26
PRAGMA journal_mode=WAL;
PRAGMA temp_store=MEMORY;

CREATE TABLE IF NOT EXISTS `appmeta` (`name` TEXT NOT NULL UNIQUE, `value` TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS `file_tags` (`id` INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, `file_id` INTEGER NOT NULL, `tag_id` INTEGER, `file_path` TEXT NOT NULL, `file_name` TEXT NOT NULL, `source_id` INTEGER, `length` INTEGER, `loop` INTEGER, `tag_hash` INTEGER NOT NULL, `folder_id` INTEGER, `filesize` INTEGER DEFAULT NULL, `date_added` INTEGER DEFAULT NULL, CONSTRAINT `fid_tid_unique` UNIQUE(`file_id`,`tag_id`));
CREATE TABLE IF NOT EXISTS `files` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `hash` TEXT NOT NULL, `path` TEXT NOT NULL, `status` INTEGER, `timestamp` INTEGER, `source_id` INTEGER, `name` TEXT, `length` INTEGER, `loop` INTEGER, `folder_id` INTEGER, `selected_time` INTEGER DEFAULT NULL, `filesize` INTEGER DEFAULT NULL, `date_added` INTEGER DEFAULT NULL, `download_url` TEXT DEFAULT NULL, `preview_url` TEXT DEFAULT NULL);
CREATE TABLE IF NOT EXISTS `filesources` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `name` TEXT, `path` TEXT UNIQUE, `status` INTEGER, `file_count` INTEGER, `tagged_count` INTEGER, `analysed_count` INTEGER, `order` INTEGER DEFAULT NULL, `product_id` INTEGER DEFAULT NULL);
CREATE TABLE IF NOT EXISTS `tags` (`id` INTEGER NOT NULL UNIQUE, `name` TEXT NOT NULL UNIQUE, `parent_id` INTEGER, `use_count` INTEGER, `deleted` INTEGER DEFAULT 0, `tag_hash` INTEGER UNIQUE, `type` INTEGER NOT NULL, PRIMARY KEY(`id`));
CREATE TABLE IF NOT EXISTS `tag_names` (`tag_id` INTEGER NOT NULL, `name` TEXT NOT NULL, `deleted` INTEGER DEFAULT 0, `tag_hash` INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS `tag_excludes` (`tag_id` INTEGER NOT NULL, `exclude` TEXT NOT NULL, `deleted` INTEGER DEFAULT 0, `tag_hash` INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS `favourites` (`file_id` INTEGER NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS `file_info` (`id` INTEGER, `property` TEXT, `value` TEXT, UNIQUE(`id`, `property`));
CREATE TABLE IF NOT EXISTS `folders` (`id` INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, `path` TEXT NOT NULL UNIQUE, `source_id` INTEGER, `last_modified` TEXT, `parent_id` INTEGER, `child_count` INTEGER);
CREATE TABLE IF NOT EXISTS `sample_meta` (`id` INTEGER NOT NULL PRIMARY KEY, `tempo` REAL, `key` INTEGER, `length` INTEGER, `loop` INTEGER, `use_filters` INTEGER DEFAULT 0, `lowpass_cutoff` INTEGER DEFAULT 140.0, `lowpass_resonance` INTEGER DEFAULT 1.0, `lowpass_slope` INTEGER DEFAULT 0, `highpass_cutoff` INTEGER DEFAULT 0.0, `highpass_resonance` INTEGER DEFAULT 1.0, `highpass_slope` INTEGER DEFAULT 0, `fade_in` INTEGER DEFAULT 0.0, `fade_out` INTEGER DEFAULT 0.0, `gain` INTEGER DEFAULT 1.0, `peak_level` INTEGER DEFAULT -1);
CREATE TABLE IF NOT EXISTS `saved_searches` (`id` INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, `name` TEXT, `location_state_xml` TEXT, `search_state_xml` TEXT);
CREATE TABLE IF NOT EXISTS `user_products` (`user_id` TEXT NOT NULL, `product_id` INTEGER NOT NULL);
