--! 0
-- Brings a sample database up to the schema of the last heading.
-- Each heading "--! n" starts the statements that take version n - 1 to n; each version runs whole or not at all.
-- "!CALLCUSTOM n" runs custom step n of the program; "!CALLCUSTOM 0" resets the factory tags and reloads the tag dictionary.
--! 1
CREATE TABLE IF NOT EXISTS `sample_meta` (`id` INTEGER NOT NULL PRIMARY KEY, `tempo` REAL, `key` TEXT, `length` INTEGER, `loop` INTEGER);
--! 2
DROP INDEX IF EXISTS `file_paths`;
DROP INDEX IF EXISTS `file_names`;
DROP INDEX IF EXISTS `ft_names`;
DROP INDEX IF EXISTS `ft_path`;
DROP INDEX IF EXISTS `ft_tagid_path`;
DROP INDEX IF EXISTS `file_id_tag_id`;
ANALYZE;
PRAGMA temp_store=MEMORY;
--! 3
UPDATE `file_tags` SET `file_path` = (SELECT `files`.`path` FROM `files` WHERE `files`.`id` = `file_tags`.`file_id`) WHERE EXISTS (SELECT 1 FROM `files` WHERE `files`.`id` = `file_tags`.`file_id`);
--! 4
UPDATE `file_tags` SET `length` = -1 WHERE `length` > -1;
UPDATE `files` SET `length` = -1 WHERE `length` > -1;
UPDATE `sample_meta` SET `length` = -1 WHERE `length` > -1;
--! 5
UPDATE `tags` SET `name` = 'Untagged', `use_count` = (SELECT COUNT(*) FROM `file_tags` WHERE `file_tags`.`tag_id` = 0) WHERE `id` = 0;
--! 6
ALTER TABLE `tags` ADD COLUMN `deleted` INTEGER DEFAULT 0;
ALTER TABLE `tag_names` ADD COLUMN `deleted` INTEGER DEFAULT 0;
--! 7
ALTER TABLE `tags` RENAME TO `_tags_old`;
CREATE TABLE `tags` (`id` INTEGER NOT NULL UNIQUE, `name` TEXT NOT NULL UNIQUE, `parent_id` INTEGER, `use_count` INTEGER, `deleted` INTEGER DEFAULT 0, `tag_hash` INTEGER UNIQUE, PRIMARY KEY(`id`));
INSERT INTO `tags` (`id`, `name`, `parent_id`, `use_count`, `deleted`, `tag_hash`) SELECT `id`, `name`, `parent_id`, `use_count`, `deleted`, STRINGHASH(`name`) FROM `_tags_old`;
DROP TABLE `_tags_old`;
ALTER TABLE `tag_names` RENAME TO `_tag_names_old`;
CREATE TABLE `tag_names` (`tag_id` INTEGER NOT NULL, `name` TEXT NOT NULL, `deleted` INTEGER DEFAULT 0, `tag_hash` INTEGER NOT NULL);
INSERT INTO `tag_names` (`tag_id`, `name`, `deleted`, `tag_hash`) SELECT o.`tag_id`, o.`name`, o.`deleted`, t.`tag_hash` FROM `_tag_names_old` AS o INNER JOIN `tags` AS t ON t.`id` = o.`tag_id`;
DROP TABLE `_tag_names_old`;
ALTER TABLE `file_tags` RENAME TO `_file_tags_old`;
CREATE TABLE `file_tags` (`id` INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, `file_id` INTEGER NOT NULL, `tag_id` INTEGER, `file_path` TEXT NOT NULL, `file_name` TEXT NOT NULL, `source_id` INTEGER, `length` INTEGER, `loop` INTEGER, `tag_hash` INTEGER NOT NULL);
INSERT INTO `file_tags` (`id`, `file_id`, `tag_id`, `file_path`, `file_name`, `source_id`, `length`, `loop`, `tag_hash`) SELECT o.`id`, o.`file_id`, o.`tag_id`, o.`file_path`, o.`file_name`, o.`source_id`, o.`length`, o.`loop`, t.`tag_hash` FROM `_file_tags_old` AS o INNER JOIN `tags` AS t ON t.`id` = o.`tag_id`;
DROP TABLE `_file_tags_old`;
--! 8
PRAGMA skip_this_migration;
--! 9
PRAGMA skip_this_migration;
--! 10
INSERT OR IGNORE INTO `folders` (`path`, `source_id`, `last_modified`) SELECT `path`, `id`, datetime('now') FROM `filesources` WHERE `path` NOT IN (SELECT `path` FROM `folders` WHERE `path` IS NOT NULL);
ALTER TABLE `folders` RENAME TO `_folders_old`;
CREATE TABLE `folders` (`id` INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, `path` TEXT NOT NULL UNIQUE, `source_id` INTEGER, `last_modified` TEXT);
INSERT INTO `folders` (`path`, `source_id`, `last_modified`) SELECT `path`, `source_id`, `last_modified` FROM `_folders_old`;
DROP TABLE `_folders_old`;
ALTER TABLE `file_tags` RENAME TO `_file_tags_old`;
CREATE TABLE `file_tags` (`id` INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, `file_id` INTEGER NOT NULL, `tag_id` INTEGER, `file_path` TEXT NOT NULL, `file_name` TEXT NOT NULL, `source_id` INTEGER, `length` INTEGER, `loop` INTEGER, `tag_hash` INTEGER NOT NULL, `folder_id` INTEGER);
INSERT INTO `file_tags` (`id`, `file_id`, `tag_id`, `file_path`, `file_name`, `source_id`, `length`, `loop`, `tag_hash`, `folder_id`) SELECT `id`, `file_id`, `tag_id`, `file_path`, `file_name`, `source_id`, `length`, `loop`, `tag_hash`, -1 FROM `_file_tags_old`;
DROP TABLE `_file_tags_old`;
ALTER TABLE `files` RENAME TO `_files_old`;
CREATE TABLE `files` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `hash` TEXT NOT NULL, `path` TEXT NOT NULL, `status` INTEGER, `timestamp` INTEGER, `source_id` INTEGER, `name` TEXT, `length` INTEGER, `loop` INTEGER, `folder_id` INTEGER);
INSERT INTO `files` (`id`, `hash`, `path`, `status`, `timestamp`, `source_id`, `name`, `length`, `loop`, `folder_id`) SELECT `id`, `hash`, `path`, `status`, `timestamp`, `source_id`, `name`, `length`, `loop`, -1 FROM `_files_old`;
DROP TABLE `_files_old`;
!CALLCUSTOM 1
--! 11
ALTER TABLE `sample_meta` RENAME TO `_sample_meta_old`;
CREATE TABLE `sample_meta` (`id` INTEGER NOT NULL PRIMARY KEY, `tempo` REAL, `key` TEXT, `length` INTEGER, `loop` INTEGER, `playback_mode` INTEGER);
INSERT INTO `sample_meta` (`id`, `tempo`, `key`, `length`, `loop`, `playback_mode`) SELECT `id`, `tempo`, `key`, `length`, `loop`, 0 FROM `_sample_meta_old`;
DROP TABLE `_sample_meta_old`;
ANALYZE;
--! 12
!CALLCUSTOM 2
!CALLCUSTOM 0
--! 13
PRAGMA skip_this_migration;
--! 14
ALTER TABLE `sample_meta` RENAME TO `_sample_meta_old`;
CREATE TABLE `sample_meta` (`id` INTEGER NOT NULL PRIMARY KEY, `tempo` REAL, `key` INTEGER, `length` INTEGER, `loop` INTEGER);
INSERT INTO `sample_meta` (`id`, `tempo`, `key`, `length`, `loop`) SELECT `id`, `tempo`, 0, `length`, `loop` FROM `_sample_meta_old`;
DROP TABLE `_sample_meta_old`;
!CALLCUSTOM 3
--! 15
CREATE TABLE IF NOT EXISTS `saved_searches` (`id` INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, `name` TEXT, `location_state_xml` TEXT, `search_state_xml` TEXT);
--! 16
ALTER TABLE `files` RENAME TO `_files_old`;
CREATE TABLE `files` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `hash` TEXT NOT NULL, `path` TEXT NOT NULL, `status` INTEGER, `timestamp` INTEGER, `source_id` INTEGER, `name` TEXT, `length` INTEGER, `loop` INTEGER, `folder_id` INTEGER, `selected_time` INTEGER DEFAULT NULL);
INSERT INTO `files` (`id`, `hash`, `path`, `status`, `timestamp`, `source_id`, `name`, `length`, `loop`, `folder_id`, `selected_time`) SELECT `id`, `hash`, `path`, `status`, `timestamp`, `source_id`, `name`, `length`, `loop`, `folder_id`, NULL FROM `_files_old`;
DROP TABLE `_files_old`;
--! 17
ALTER TABLE `files` RENAME TO `_files_old`;
CREATE TABLE `files` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `hash` TEXT NOT NULL, `path` TEXT NOT NULL, `status` INTEGER, `timestamp` INTEGER, `source_id` INTEGER, `name` TEXT, `length` INTEGER, `loop` INTEGER, `folder_id` INTEGER, `selected_time` INTEGER DEFAULT NULL, `filesize` INTEGER DEFAULT NULL, `date_added` INTEGER DEFAULT NULL);
INSERT INTO `files` (`id`, `hash`, `path`, `status`, `timestamp`, `source_id`, `name`, `length`, `loop`, `folder_id`, `selected_time`, `filesize`, `date_added`) SELECT `id`, `hash`, `path`, `status`, `timestamp`, `source_id`, `name`, `length`, `loop`, `folder_id`, `selected_time`, NULL, NULL FROM `_files_old`;
DROP TABLE `_files_old`;
ALTER TABLE `file_tags` RENAME TO `_file_tags_old`;
CREATE TABLE `file_tags` (`id` INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, `file_id` INTEGER NOT NULL, `tag_id` INTEGER, `file_path` TEXT NOT NULL, `file_name` TEXT NOT NULL, `source_id` INTEGER, `length` INTEGER, `loop` INTEGER, `tag_hash` INTEGER NOT NULL, `folder_id` INTEGER, `filesize` INTEGER DEFAULT NULL, `date_added` INTEGER DEFAULT NULL, CONSTRAINT `fid_tid_unique` UNIQUE(`file_id`,`tag_id`));
INSERT OR IGNORE INTO `file_tags` (`id`, `file_id`, `tag_id`, `file_path`, `file_name`, `source_id`, `length`, `loop`, `tag_hash`, `folder_id`, `filesize`, `date_added`) SELECT `id`, `file_id`, `tag_id`, `file_path`, `file_name`, `source_id`, `length`, `loop`, `tag_hash`, `folder_id`, NULL, NULL FROM `_file_tags_old`;
DROP TABLE `_file_tags_old`;
--! 18
ALTER TABLE `filesources` RENAME TO `_filesources_old`;
CREATE TABLE `filesources` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `name` TEXT, `path` TEXT UNIQUE, `status` INTEGER, `file_count` INTEGER, `tagged_count` INTEGER, `analysed_count` INTEGER, `order` INTEGER DEFAULT NULL);
INSERT INTO `filesources` (`id`, `name`, `path`, `status`, `file_count`, `tagged_count`, `analysed_count`, `order`) SELECT `id`, `name`, `path`, `status`, `file_count`, `tagged_count`, `analysed_count`, NULL FROM `_filesources_old`;
DROP TABLE `_filesources_old`;
--! 19
ALTER TABLE `sample_meta` RENAME TO `_sample_meta_old`;
CREATE TABLE `sample_meta` (`id` INTEGER NOT NULL PRIMARY KEY, `tempo` REAL, `key` INTEGER, `length` INTEGER, `loop` INTEGER, `use_filters` INTEGER DEFAULT 0, `lowpass_cutoff` INTEGER DEFAULT 140.0, `lowpass_resonance` INTEGER DEFAULT 1.0, `lowpass_slope` INTEGER DEFAULT 0, `highpass_cutoff` INTEGER DEFAULT 0.0, `highpass_resonance` INTEGER DEFAULT 1.0, `highpass_slope` INTEGER DEFAULT 0, `fade_in` INTEGER DEFAULT 0.0, `fade_out` INTEGER DEFAULT 0.0, `gain` INTEGER DEFAULT 1.0);
INSERT INTO `sample_meta` (`id`, `tempo`, `key`, `length`, `loop`) SELECT `id`, `tempo`, `key`, `length`, `loop` FROM `_sample_meta_old`;
DROP TABLE `_sample_meta_old`;
--! 20
ALTER TABLE `sample_meta` RENAME TO `_sample_meta_old`;
CREATE TABLE `sample_meta` (`id` INTEGER NOT NULL PRIMARY KEY, `tempo` REAL, `key` INTEGER, `length` INTEGER, `loop` INTEGER, `use_filters` INTEGER DEFAULT 0, `lowpass_cutoff` INTEGER DEFAULT 140.0, `lowpass_resonance` INTEGER DEFAULT 1.0, `lowpass_slope` INTEGER DEFAULT 0, `highpass_cutoff` INTEGER DEFAULT 0.0, `highpass_resonance` INTEGER DEFAULT 1.0, `highpass_slope` INTEGER DEFAULT 0, `fade_in` INTEGER DEFAULT 0.0, `fade_out` INTEGER DEFAULT 0.0, `gain` INTEGER DEFAULT 1.0, `peak_level` INTEGER DEFAULT -1);
INSERT INTO `sample_meta` (`id`, `tempo`, `key`, `length`, `loop`, `use_filters`, `lowpass_cutoff`, `lowpass_resonance`, `lowpass_slope`, `highpass_cutoff`, `highpass_resonance`, `highpass_slope`, `fade_in`, `fade_out`, `gain`, `peak_level`) SELECT `id`, `tempo`, `key`, `length`, `loop`, `use_filters`, `lowpass_cutoff`, `lowpass_resonance`, `lowpass_slope`, `highpass_cutoff`, `highpass_resonance`, `highpass_slope`, `fade_in`, `fade_out`, `gain`, -1 FROM `_sample_meta_old`;
DROP TABLE `_sample_meta_old`;
--! 21
ALTER TABLE `files` RENAME TO `_files_old`;
CREATE TABLE `files` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `hash` TEXT NOT NULL, `path` TEXT NOT NULL, `status` INTEGER, `timestamp` INTEGER, `source_id` INTEGER, `name` TEXT, `length` INTEGER, `loop` INTEGER, `folder_id` INTEGER, `selected_time` INTEGER DEFAULT NULL, `filesize` INTEGER DEFAULT NULL, `date_added` INTEGER DEFAULT NULL, `download_url` TEXT DEFAULT NULL, `preview_url` TEXT DEFAULT NULL);
INSERT INTO `files` (`id`, `hash`, `path`, `status`, `timestamp`, `source_id`, `name`, `length`, `loop`, `folder_id`, `selected_time`, `filesize`, `date_added`, `download_url`, `preview_url`) SELECT `id`, `hash`, `path`, `status`, `timestamp`, `source_id`, `name`, `length`, `loop`, `folder_id`, `selected_time`, `filesize`, `date_added`, '', '' FROM `_files_old`;
DROP TABLE `_files_old`;
UPDATE `files` SET `hash` = '';
--! 22
ALTER TABLE `filesources` RENAME TO `_filesources_old`;
CREATE TABLE `filesources` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `name` TEXT, `path` TEXT UNIQUE, `status` INTEGER, `file_count` INTEGER, `tagged_count` INTEGER, `analysed_count` INTEGER, `order` INTEGER DEFAULT NULL, `product_id` INTEGER DEFAULT NULL);
INSERT INTO `filesources` (`id`, `name`, `path`, `status`, `file_count`, `tagged_count`, `analysed_count`, `order`, `product_id`) SELECT `id`, `name`, `path`, `status`, `file_count`, `tagged_count`, `analysed_count`, `order`, NULL FROM `_filesources_old`;
DROP TABLE `_filesources_old`;
--! 23
ALTER TABLE `folders` ADD COLUMN `parent_id`;
ALTER TABLE `folders` ADD COLUMN `child_count`;
CREATE INDEX IF NOT EXISTS `files_folder-id` ON `files` (`folder_id`);
!CALLCUSTOM 4
--! 24
ALTER TABLE `tags` ADD COLUMN `type`;
--! 25
CREATE TABLE IF NOT EXISTS `tag_excludes` (`tag_id` INTEGER NOT NULL, `exclude` TEXT NOT NULL, `deleted` INTEGER DEFAULT 0, `tag_hash` INTEGER NOT NULL);
!CALLCUSTOM 0
--! 26
CREATE TABLE IF NOT EXISTS `user_products` (`user_id` TEXT NOT NULL, `product_id` INTEGER NOT NULL);
